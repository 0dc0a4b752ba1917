// Scanner: cuts the canonical text into delimiter, function, number and variable tokens.
//
// RestText is never shortened: RestPos marks where the unread rest begins, so each scan
// costs only the length of its token, and Token is a view into RestText.
#include "engine/errors.hpp"
#include "engine/evaluator_state.hpp"
#include "engine/grammar.hpp"

namespace vandrelcalc {
namespace {

// The one-character operator symbols by ASCII code; Op::None elsewhere.
struct SymbolTable {
  Op ops[128];
  constexpr SymbolTable() : ops{} {
    for (Op& op : ops) op = Op::None;
    ops[u'='] = Op::Assign; ops[u','] = Op::Comma; ops[u'+'] = Op::Plus; ops[u'-'] = Op::Minus;
    ops[u'*'] = Op::Mul; ops[u'/'] = Op::Div; ops[u'\\'] = Op::IntDiv; ops[u'%'] = Op::Mod;
    ops[u'^'] = Op::Pow; ops[u'>'] = Op::Gt; ops[u'<'] = Op::Lt; ops[u'('] = Op::LParen;
    ops[u')'] = Op::RParen; ops[u'&'] = Op::And; ops[u'|'] = Op::Or; ops[u'!'] = Op::Xor;
    ops[u'~'] = Op::Eqv;
  }
  Op operator[](char16_t c) const noexcept { return c < 128 ? ops[c] : Op::None; }
};
constexpr SymbolTable SYMBOLS{};

Op TwoCharacterOperator(char16_t first, char16_t second) noexcept {
  if (second == u'=') {
    if (first == u'=') return Op::Eq;
    if (first == u'>') return Op::Ge;
    if (first == u'<') return Op::Le;
  } else if (first == u'<' && second == u'>') {
    return Op::Ne;
  }
  return Op::None;
}

}  // namespace

void ScanToken(EvaluatorState& state) {
  state.TokenKind = TK_NONE;
  state.Token = {};
  state.TokenOp = Op::None;

  const char16_t* text = state.RestText.data();
  std::size_t pos = state.RestPos;
  const std::size_t end = state.RestEnd;  // trailing spaces are never part of the rest
  while (pos < end && text[pos] == u' ') ++pos;
  state.RestPos = pos;
  if (pos >= end) return;

  const std::u16string_view rest{text + pos, end - pos};
  const Op single = SYMBOLS[rest[0]];
  if (single != Op::None) {
    // A two-character symbol needs a third character behind it: a remaining ">=" is
    // read as ">" and then "=".
    std::size_t length = 1;
    Op op = single;
    if (rest.size() >= 3) {
      const Op pair = TwoCharacterOperator(rest[0], rest[1]);
      if (pair != Op::None) {
        length = 2;
        op = pair;
      }
    }
    state.Token = rest.substr(0, length);
    state.TokenOp = op;
    state.TokenKind = TK_DELIMITER;
    state.RestPos = pos + length;
    return;
  }

  const char16_t first = rest[0];
  if (IsNameStartChar(first) || IsNumberCharChar(first)) {
    // Names and numbers end only at a delimiter: spaces, letters, digits and "." all
    // belong to the token.
    std::size_t length = 1;
    while (length < rest.size() && !IsDelimiterChar(rest[length])) ++length;
    const std::u16string_view token = rest.substr(0, length);
    state.RestPos = pos + length;
    if (IsNumberCharChar(first)) {
      state.TokenKind = TK_NUMBER;
      state.Token = token;
      return;
    }
    if (const auto function = FunctionIdOf(token)) {
      state.TokenKind = TK_FUNCTION;
      state.TokenFunction = *function;
      state.Token = token;
      return;
    }
    // The kind is set before the variable is created: if creation fails, the token
    // stays empty with this kind, as the levels above then see it.
    state.TokenKind = TK_VARIABLE;
    state.TokenSlot = state.Vars.Intern(token);
    state.Token = token;
    return;
  }

  // The character starts no token; it stays at the front of the rest.
  ReportError(state, ERR_BAD_SYMBOL);
}

}  // namespace vandrelcalc
