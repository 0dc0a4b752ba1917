// HintOf: a table of rules, each reading the span of one error number; the first rule of
// the number that answers gives the hint.
#include "api/hints.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/ascii.hpp"
#include "base/lexicon.hpp"
#include "vandrelcalc/diagnostic.hpp"

namespace vandrelcalc {
namespace {

// Names longer than this get no spelling suggestion: no function name comes near them, and
// the distances stay a small table whatever the host passed.
constexpr std::size_t LONGEST_SUGGESTED_NAME = 40;
// Hexadecimal digits whose value is worked out: 13 stay below 2^53, so the decimal is exact.
constexpr std::size_t MOST_HEX_DIGITS_READ = 13;

// What a rule sees of one error: its span in the folded code part and in the host's text,
// and what stands around it.
struct Site {
  std::u16string_view code;
  std::u16string_view host_text;
  std::size_t start;
  std::size_t end;
  const HostWords* host;

  std::u16string_view Written() const { return host_text.substr(start, end - start); }
  // The span as the language reads a name: folded, trimmed, in lower case.
  std::u16string Name() const { return FoldedName(code.substr(start, end - start)); }
  // The first character after the span that is no space or TAB; 0 at the end.
  char16_t After() const {
    for (std::size_t i = end; i < code.size(); ++i) {
      if (code[i] != u' ' && code[i] != u'\t') return code[i];
    }
    return 0;
  }
  // Where the characters before the span that are no space or TAB end; 0 at the start.
  std::size_t EndBefore() const {
    std::size_t i = start;
    while (i > 0 && (code[i - 1] == u' ' || code[i - 1] == u'\t')) --i;
    return i;
  }
  bool IsHostFunction(std::u16string_view name) const {
    const HostWords::Word* word = host != nullptr ? host->Find(name) : nullptr;
    return word != nullptr && word->is_function;
  }
  bool IsHostConstant(std::u16string_view name) const {
    const HostWords::Word* word = host != nullptr ? host->Find(name) : nullptr;
    return word != nullptr && !word->is_function;
  }
};

using Hint = std::optional<std::u16string>;

std::u16string Text(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

bool IsWordChar(char16_t c) noexcept {
  return (ClassOfCharacter(c) & (CHAR_WORD | CHAR_DIGIT)) != 0;
}
bool IsOperandChar(char16_t c) noexcept {
  return (ClassOfCharacter(c) & (CHAR_WORD | CHAR_NUMBER)) != 0;
}
bool IsHexDigit(char16_t c) noexcept {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

// A name a variable or function could have: a letter or "_" first, then letters, digits
// and "_", a letter among them.
bool IsNameShaped(std::u16string_view name) noexcept {
  return !name.empty() && IsNameStartChar(name[0]) &&
         std::all_of(name.begin(), name.end(), IsWordChar) &&
         std::any_of(name.begin(), name.end(),
                     [](char16_t c) { return (ClassOfCharacter(c) & CHAR_CASED) != 0; });
}

// The pieces of `text` between its runs of spaces and TABs.
std::vector<std::u16string_view> Pieces(std::u16string_view text) {
  std::vector<std::u16string_view> pieces;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    const std::size_t begin = i;
    while (i < text.size() && text[i] != u' ' && text[i] != u'\t') ++i;
    if (i > begin) pieces.push_back(text.substr(begin, i - begin));
  }
  return pieces;
}

// Unknown functions ------------------------------------------------------------------

// How other languages spell a function the language has under another name, in the words
// of the advice.
struct OtherSpelling {
  std::u16string_view name;
  std::string_view advice;
};
constexpr std::array OTHER_SPELLINGS = std::to_array<OtherSpelling>({
    {u"floor", "did you mean int?"},
    {u"trunc", "did you mean fix?"},
    {u"asin", "did you mean arcsin?"},
    {u"acos", "did you mean arccos?"},
    {u"atan", "did you mean arctan?"},
    {u"sinh", "did you mean sh?"},
    {u"cosh", "did you mean ch?"},
    {u"tanh", "did you mean th?"},
    {u"asinh", "did you mean arsh?"},
    {u"acosh", "did you mean arch?"},
    {u"atanh", "did you mean arth?"},
    {u"log10", "did you mean lg? (log is ln here)"},
    {u"pow", "the power is written a^b"},
    {u"power", "the power is written a^b"},
    {u"if", "did you mean iif?"},
    {u"rand", "did you mean rnd(1)?"},
    {u"random", "did you mean rnd(1)?"},
});

// The opt-in common functions a host may offer its instance.
constexpr std::array EXTRA_FUNCTIONS = std::to_array<std::u16string_view>({
    u"floor", u"ceil", u"round", u"trunc", u"asin", u"acos", u"atan", u"atan2", u"sinh",
    u"cosh", u"tanh", u"log10", u"log2", u"cbrt", u"hypot", u"pow",
});

// The edit distance of two short names, a swap of neighbours counting as one edit.
std::size_t Distance(std::u16string_view a, std::u16string_view b) {
  std::vector<std::size_t> before(b.size() + 1), row(b.size() + 1), next(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    next[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        next[j] = std::min(next[j], before[j - 2] + 1);
      }
    }
    std::swap(before, row);
    std::swap(row, next);
  }
  return row[b.size()];
}

// The function name nearest `name`: the built-in ones in the language's order, then the
// host's in alphabetical order; the first of the nearest wins. Within one edit for names
// of up to five characters, two for longer ones, none for one or two characters.
std::u16string Nearest(std::u16string_view name, const HostWords* host) {
  if (name.size() < 3 || name.size() > LONGEST_SUGGESTED_NAME) return {};
  const std::size_t most = name.size() <= 5 ? 1 : 2;
  std::u16string best;
  std::size_t best_distance = most + 1;
  const auto consider = [&](std::u16string_view candidate) {
    const std::size_t gap = candidate.size() > name.size() ? candidate.size() - name.size()
                                                           : name.size() - candidate.size();
    if (gap >= best_distance) return;
    const std::size_t distance = Distance(name, candidate);
    if (distance < best_distance) {
      best_distance = distance;
      best = candidate;
    }
  };
  for (const FunctionWord& word : FUNCTIONS) consider(word.spelling);
  if (host != nullptr) {
    for (const std::u16string& candidate : host->Names(true)) consider(candidate);
  }
  return best;
}

// name "(": a name that is no function, before a parenthesis.
Hint NotAFunction(const Site& site) {
  const std::u16string name = site.Name();
  if (!IsNameShaped(name) || site.After() != u'(' || IsFunctionName(name) ||
      site.IsHostFunction(name)) {
    return std::nullopt;
  }
  std::u16string hint{site.Written()};
  hint += u" is not a function";
  const auto other = std::find_if(OTHER_SPELLINGS.begin(), OTHER_SPELLINGS.end(),
                                  [&](const OtherSpelling& row) { return row.name == name; });
  const bool extra =
      std::find(EXTRA_FUNCTIONS.begin(), EXTRA_FUNCTIONS.end(), name) != EXTRA_FUNCTIONS.end();
  if (other != OTHER_SPELLINGS.end()) {
    hint += u"; " + Text(other->advice);
    if (extra) hint += u" (" + name + u" comes with " + std::u16string{EXTRAS_IN_HINTS} + u")";
  } else if (extra) {
    hint += u"; it comes with " + std::u16string{EXTRAS_IN_HINTS};
  } else if (const std::u16string nearest = Nearest(name, site.host); !nearest.empty()) {
    hint += u"; did you mean " + nearest + u"?";
  }
  return hint;
}

// Names and numbers ------------------------------------------------------------------

// "0x1F": a number in the notation of other languages.
Hint HexadecimalNumber(const Site& site) {
  const std::u16string token = site.Name();
  if (token.size() < 3 || token[0] != u'0' || token[1] != u'x' ||
      !std::all_of(token.begin() + 2, token.end(), IsHexDigit)) {
    return std::nullopt;
  }
  std::u16string hint = u"hexadecimal numbers are not read";
  const std::u16string_view digits = std::u16string_view{token}.substr(2);
  if (digits.size() <= MOST_HEX_DIGITS_READ) {
    std::uint64_t value = 0;
    for (const char16_t c : digits) {
      value = value * 16 + static_cast<std::uint64_t>(c <= u'9' ? c - u'0' : c - u'a' + 10);
    }
    hint += u"; " + std::u16string{site.Written()} + u" is " + Text(std::to_string(value));
  }
  return hint;
}

// "2x": a number written against a name, meant as a product.
Hint DigitsBeforeAName(const Site& site) {
  const std::u16string token = site.Name();
  const std::size_t letters = token.find_first_not_of(u"0123456789");
  if (letters == 0 || letters == std::u16string::npos || token.starts_with(u"0x") ||
      !IsNameShaped(std::u16string_view{token}.substr(letters))) {
    return std::nullopt;
  }
  const std::u16string_view written = site.Written();
  return u"a name cannot begin with a digit; a product is written " +
         std::u16string{written.substr(0, letters)} + u"*" +
         std::u16string{written.substr(letters)};
}

// "raduis" under strict names: a variable read before anything defined it.
Hint UndefinedName(const Site& site) {
  if (!IsNameShaped(site.Name())) return std::nullopt;
  return std::u16string{site.Written()} + u" is not defined";
}

// "x?1:2": the choice operator of other languages.
Hint ChoiceOperator(const Site& site) {
  const std::u16string_view written = site.Written();
  const std::size_t question = written.find(u'?');
  if (question == std::u16string_view::npos) return std::nullopt;
  std::u16string hint = u"\"?\" is not an operator; ";
  // The span is the whole choice when nothing but a list, a group or an assignment stands
  // around it; then it can be written out.
  const std::size_t before = site.EndBefore();
  const bool assigned = before > 0 && site.code[before - 1] == u'=' &&
                        (before < 2 || std::u16string_view{u"=<>"}.find(site.code[before - 2]) ==
                                           std::u16string_view::npos);
  const bool whole_before = before == 0 || site.code[before - 1] == u'(' ||
                            site.code[before - 1] == u',' || assigned;
  const char16_t after = site.After();
  const bool whole_after = after == 0 || after == u')' || after == u',';
  const std::size_t colon = written.find(u':', question);
  const auto trimmed = [](std::u16string_view piece) {
    const std::size_t first = piece.find_first_not_of(u" \t");
    if (first == std::u16string_view::npos) return std::u16string_view{};
    return piece.substr(first, piece.find_last_not_of(u" \t") - first + 1);
  };
  if (whole_before && whole_after && colon != std::u16string_view::npos &&
      written.find_first_of(u"?:", colon + 1) == std::u16string_view::npos &&
      written.find(u'?', question + 1) > colon) {
    const std::u16string_view condition = trimmed(written.substr(0, question));
    const std::u16string_view chosen = trimmed(written.substr(question + 1, colon - question - 1));
    const std::u16string_view otherwise = trimmed(written.substr(colon + 1));
    if (!condition.empty() && !chosen.empty() && !otherwise.empty()) {
      return hint + u"write iif(" + std::u16string{condition} + u", " + std::u16string{chosen} +
             u", " + std::u16string{otherwise} + u")";
    }
  }
  return hint + u"a choice is written iif(condition, a, b)";
}

// "sin 30": a function's argument without its parentheses.
Hint CallWithoutParentheses(const Site& site) {
  const std::u16string name = site.Name();
  const std::vector<std::u16string_view> pieces = Pieces(name);
  if (pieces.size() != 2 || !(IsFunctionName(pieces[0]) || site.IsHostFunction(pieces[0]))) {
    return std::nullopt;
  }
  const std::vector<std::u16string_view> written = Pieces(site.Written());
  if (written.size() != 2) return std::nullopt;
  return u"a function's argument goes in parentheses: " + std::u16string{written[0]} + u"(" +
         std::u16string{written[1]} + u")";
}

// "2 3": operands side by side.
Hint OperandsSideBySide(const Site& site) {
  const std::u16string name = site.Name();
  const std::vector<std::u16string_view> pieces = Pieces(name);
  if (pieces.size() < 2 || !std::all_of(pieces.begin(), pieces.end(), [](auto piece) {
        return std::all_of(piece.begin(), piece.end(), IsOperandChar);
      })) {
    return std::nullopt;
  }
  const std::vector<std::u16string_view> written = Pieces(site.Written());
  if (written.size() != pieces.size()) return std::nullopt;
  return u"two operands with nothing between them: an operator is missing after " +
         std::u16string{written[0]};
}

// Constants and operators ------------------------------------------------------------

// "inf", "eps": words kept from use.
Hint ReservedWord(const Site& site) {
  if (!IsValuelessConstant(site.Name())) return std::nullopt;
  return std::u16string{site.Written()} + u" is reserved: it is not a value here";
}

// "pi = 3": a constant on the left of an assignment.
Hint AssignedConstant(const Site& site) {
  const std::u16string name = site.Name();
  if (!IsConstantName(name) && !site.IsHostConstant(name)) return std::nullopt;
  return std::u16string{site.Written()} + u" is a constant; a variable needs a name of its own";
}

// "area = 5": a named formula's value on the left of an assignment.
Hint AssignedFormula(const Site& site) {
  const std::u16string name = site.Name();
  if (site.host == nullptr || !site.host->IsReadOnly(name)) return std::nullopt;
  return std::u16string{site.Written()} +
         u" is a named formula, read-only; change its inputs or define it again";
}

// "1/0": the operators that divide.
Hint DivisionByZero(const Site& site) {
  const std::u16string name = site.Name();
  constexpr std::array<std::u16string_view, 5> DIVIDING = {u"/", u"\\", u"%", u"mod", u"div"};
  if (std::find(DIVIDING.begin(), DIVIDING.end(), name) == DIVIDING.end()) return std::nullopt;
  return u"division by zero";
}

struct HintRule {
  ErrorCode number;
  Hint (*hint)(const Site&);
};
// In the order they are tried.
constexpr std::array HINT_RULES = std::to_array<HintRule>({
    {ERR_SYNTAX, NotAFunction},
    {ERR_UNDEFINED, HexadecimalNumber},
    {ERR_UNDEFINED, DigitsBeforeAName},
    {ERR_UNDEFINED, UndefinedName},
    {ERR_BAD_NAME, ChoiceOperator},
    {ERR_BAD_NAME, CallWithoutParentheses},
    {ERR_BAD_NAME, OperandsSideBySide},
    {ERR_CONST_ASSIGN, ReservedWord},
    {ERR_CONST_ASSIGN, AssignedConstant},
    {ERR_CONST_ASSIGN, AssignedFormula},
    {ERR_BAD_ARGUMENT, DivisionByZero},
});

}  // namespace

std::u16string HintOf(ErrorCode number, TextSpan span, std::u16string_view code,
                      std::u16string_view host_text, const HostWords* host) {
  const std::size_t size = std::min(code.size(), host_text.size());
  const std::size_t end = std::min<std::size_t>(span.end, size);
  const Site site{code.substr(0, size), host_text.substr(0, size),
                  std::min<std::size_t>(span.start, end), end, host};
  if (site.start == site.end) return {};
  for (const HintRule& rule : HINT_RULES) {
    if (rule.number != number) continue;
    if (Hint hint = rule.hint(site)) return *std::move(hint);
  }
  return {};
}

}  // namespace vandrelcalc
