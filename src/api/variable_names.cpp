// The names a host may give a variable.
#include "api/variable_names.hpp"

#include "base/ascii.hpp"
#include "base/lexicon.hpp"
#include "normalise/fold.hpp"

namespace vandrelcalc {
namespace {

constexpr bool IsWordCharacter(char16_t c) noexcept {
  return (ClassOfCharacter(c) & (CHAR_LETTER | CHAR_UNDERSCORE)) != 0;
}
constexpr bool IsDigit(char16_t c) noexcept { return (ClassOfCharacter(c) & CHAR_DIGIT) != 0; }

// A run of letters and "_" that the rewriting takes for a word operator (in x1and2 the
// "and" between the digits).
bool HoldsWordOperator(std::u16string_view name) noexcept {
  for (std::size_t i = 0; i < name.size();) {
    if (!IsWordCharacter(name[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < name.size() && IsWordCharacter(name[end])) ++end;
    if (WordOperatorOf(name.substr(i, end - i)) != Op::None) return true;
    i = end;
  }
  return false;
}

// An "e" after a digit: the number-literal step reads it as an exponent (x2e5) or refuses
// it (x2ey), and so it does for a name that ends so (x2e) as soon as anything follows.
bool HoldsLiteralExponent(std::u16string_view name) noexcept {
  for (std::size_t k = 1; k < name.size(); ++k) {
    if (name[k] == u'e' && IsDigit(name[k - 1])) return true;
  }
  return false;
}

}  // namespace

bool IsFoldedName(std::u16string_view name) noexcept {
  if (name.empty()) return false;
  for (const char16_t c : name) {
    if ((ClassOfCharacter(c) & (CHAR_LETTER | CHAR_UNDERSCORE | CHAR_DIGIT)) == 0) return false;
  }
  return true;
}

bool ReadsBackAsVariable(std::u16string_view folded) noexcept {
  if (!IsFoldedName(folded) || IsDigit(folded[0])) return false;
  bool letter = false;
  for (const char16_t c : folded) letter = letter || (ClassOfCharacter(c) & CHAR_LETTER) != 0;
  return letter && !IsFunctionName(folded) && !IsConstantName(folded) &&
         !HoldsWordOperator(folded) && !HoldsLiteralExponent(folded);
}

std::optional<std::u16string> HostVariableName(std::u16string_view name) {
  std::u16string folded{name};
  FoldCharacters(folded);
  folded = FoldedName(folded);
  if (!ReadsBackAsVariable(folded)) return std::nullopt;
  return folded;
}

}  // namespace vandrelcalc
