// Scanner: cuts the canonical text into delimiter, function, number and variable tokens.
//
// RestText is never shortened: RestPos marks where the unread rest begins, so each scan
// costs only the length of its token, and Token is a view into RestText.
#include <cstdint>

#include "engine/errors.hpp"
#include "engine/evaluator_state.hpp"
#include "engine/grammar.hpp"
#include "engine/number_text.hpp"

namespace vandrelcalc {
namespace {

// What an ASCII character can start or end; everything above ASCII is OTHER.
enum CharClass : std::uint8_t {
  OTHER = 0,
  SPACE,
  SYMBOL,     // a one-character operator symbol
  CONTROL,    // NUL, TAB, LF, CR: delimiters that start no token
  LETTER,     // a-z and "_"
  CAPITAL,    // A-Z: a name that has to be folded before it is looked up
  NUMBER,     // 0-9 and "."
};

struct CharTables {
  CharClass classes[128];
  Op symbols[128];
  constexpr CharTables() : classes{}, symbols{} {
    for (int c = 0; c < 128; ++c) {
      classes[c] = OTHER;
      symbols[c] = Op::None;
    }
    const char* symbol_chars = "=,+-*/\\%^><()&|!~";
    const Op symbol_ops[] = {Op::Assign, Op::Comma, Op::Plus, Op::Minus, Op::Mul, Op::Div,
                             Op::IntDiv, Op::Mod, Op::Pow, Op::Gt, Op::Lt, Op::LParen,
                             Op::RParen, Op::And, Op::Or, Op::Xor, Op::Eqv};
    for (int i = 0; symbol_chars[i] != 0; ++i) {
      classes[static_cast<unsigned char>(symbol_chars[i])] = SYMBOL;
      symbols[static_cast<unsigned char>(symbol_chars[i])] = symbol_ops[i];
    }
    for (const int c : {0, 9, 10, 13}) classes[c] = CONTROL;
    classes[u' '] = SPACE;
    for (int c = 'a'; c <= 'z'; ++c) classes[c] = LETTER;
    for (int c = 'A'; c <= 'Z'; ++c) classes[c] = CAPITAL;
    classes[u'_'] = LETTER;
    for (int c = '0'; c <= '9'; ++c) classes[c] = NUMBER;
    classes[u'.'] = NUMBER;
  }
};
constexpr CharTables CHARS{};

constexpr CharClass ClassOf(char16_t c) noexcept { return c < 128 ? CHARS.classes[c] : OTHER; }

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

// Digits and "." are read as they are passed; anything else before the next delimiter
// still belongs to the token, which ReadNumber then reads (and refuses). Out of line: the
// reading's registers would otherwise be saved for every symbol too.
[[gnu::noinline]] void ScanNumber(EvaluatorState& state, std::size_t pos) {
  const char16_t* text = state.RestText.data();
  const std::size_t end = state.RestEnd;
  ShortNumberReading reading;
  std::size_t stop = pos;
  for (; stop < end; ++stop) {
    const char16_t c = text[stop];
    const auto digit = static_cast<unsigned>(c - u'0');
    if (digit <= 9) {
      reading.Digit(digit);
    } else if (c == u'.') {
      reading.Point();
    } else {
      break;
    }
  }
  bool plain = true;
  for (; stop < end; ++stop) {
    const CharClass c = ClassOf(text[stop]);
    if (c == SYMBOL || c == CONTROL) break;
    plain = false;
  }
  state.TokenNumberRead = plain && reading.Value(state.TokenNumber);
  state.TokenKind = TK_NUMBER;
  state.Token = std::u16string_view{text + pos, stop - pos};
  state.RestPos = stop;
}

// Names call out to the function vocabulary and the variable table: kept out of
// ScanToken, whose symbol path then needs no saved registers.
[[gnu::noinline]] void ScanName(EvaluatorState& state, std::size_t pos, CharClass first_class) {
  const char16_t* text = state.RestText.data();
  const std::size_t end = state.RestEnd;
  // Names end only at a delimiter: spaces, letters, digits and "." all belong to them.
  static_assert(CONTROL == SYMBOL + 1);
  unsigned classes_seen = 1U << first_class;
  std::size_t stop = pos + 1;
  for (; stop < end; ++stop) {
    const CharClass c = ClassOf(text[stop]);
    if (static_cast<unsigned>(c - SYMBOL) <= CONTROL - SYMBOL) break;  // SYMBOL or CONTROL
    classes_seen |= 1U << c;
  }
  const bool canonical = (classes_seen & ((1U << CAPITAL) | (1U << SPACE))) == 0;
  const std::u16string_view token{text + pos, stop - pos};
  state.RestPos = stop;
  if (canonical) {
    if (const auto function = FunctionIdOf(token)) {
      state.TokenKind = TK_FUNCTION;
      state.TokenFunction = *function;
      state.Token = token;
      return;
    }
  }
  // The kind is set before the variable is created: if creation fails, the token
  // stays empty with this kind, as the levels above then see it.
  state.TokenKind = TK_VARIABLE;
  state.Token = {};
  state.TokenSlot = state.Vars.Intern(token, canonical);
  state.Token = token;
}

// The character starts no token; it stays at the front of the rest.
[[gnu::noinline]] void ScanBadSymbol(EvaluatorState& state) {
  state.TokenKind = TK_NONE;
  state.Token = {};
  ReportError(state, ERR_BAD_SYMBOL);
}

}  // namespace

void ScanToken(EvaluatorState& state) {
  const char16_t* text = state.RestText.data();
  std::size_t pos = state.RestPos;
  const std::size_t end = state.RestEnd;  // trailing spaces are never part of the rest
  while (pos < end && text[pos] == u' ') ++pos;
  state.RestPos = pos;
  state.TokenOp = Op::None;
  if (pos >= end) {
    state.TokenKind = TK_NONE;
    state.Token = {};
    return;
  }

  const char16_t first = text[pos];
  const CharClass first_class = ClassOf(first);
  if (first_class == SYMBOL) {
    // A two-character symbol needs a third character behind it: a remaining ">=" is
    // read as ">" and then "=".
    std::size_t length = 1;
    Op op = CHARS.symbols[first];
    if (end - pos >= 3) {
      const Op pair = TwoCharacterOperator(first, text[pos + 1]);
      if (pair != Op::None) {
        length = 2;
        op = pair;
      }
    }
    state.Token = std::u16string_view{text + pos, length};
    state.TokenOp = op;
    state.TokenKind = TK_DELIMITER;
    state.RestPos = pos + length;
    return;
  }

  if (first_class == NUMBER) {
    ScanNumber(state, pos);
    return;
  }
  if (first_class >= LETTER) {
    ScanName(state, pos, first_class);
    return;
  }
  ScanBadSymbol(state);
}

}  // namespace vandrelcalc
