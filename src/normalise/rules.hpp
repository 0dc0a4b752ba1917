// The rules that both rewritings apply, the full one and the quick one, each written once:
// the quick rewriting takes a text only where these answer as they do for the full one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/attributes.hpp"
#include "base/host_words.hpp"
#include "base/lexicon.hpp"

namespace vandrelcalc {

// A "0" goes before a sign that starts the canonical text or follows "(": "-2" is read as
// "0-2". `written` holds the `at` characters of the canonical text before c.
constexpr bool TakesZeroBefore(char16_t c, const char16_t* written, std::size_t at) noexcept {
  return (c == u'+' || c == u'-') && (at == 0 || written[at - 1] == u'(');
}

// ")(" with only spaces between is refused: groups side by side multiply in no language
// this reads. `last`: the last character before c, spaces left out.
constexpr bool GroupsSideBySide(char16_t last, char16_t c) noexcept {
  return last == u')' && c == u'(';
}

// Nothing may stand directly after ")" but a symbol: a name or number there is refused.
constexpr bool FollowsGroup(char16_t before) noexcept { return before == u')'; }

// What may stand directly before "(": a function's name or alias, one of the joined spans
// of the list of names, or a host's function. Any other name or number there is refused.
// The lookups behind that answer, which the quick rewriting also makes its token of: the
// host's words are looked up only for a name that is no function of the language.
struct Callee {
  std::optional<FunctionId> function;          // of the language
  const HostWords::Word* host_word = nullptr;  // a host's function or constant
  bool joined_span = false;
  bool language_word = false;  // MayBeLanguageWord

  bool MayStandBeforeGroup() const noexcept {
    return function || joined_span || (host_word != nullptr && host_word->is_function);
  }
};

// Inlined into both rewritings, which then keep its answer in registers.
VANDRELCALC_HOT_INLINE Callee CalleeOf(std::u16string_view name, const HostWords* host) noexcept {
  Callee callee;
  callee.language_word = MayBeLanguageWord(name);
  if (callee.language_word) {  // every function name and joined span is a word of it
    callee.function = FunctionIdOf(name);
    if (callee.function) return callee;
    callee.joined_span = name == JOINED_FUNCTION_SPANS[0] || name == JOINED_FUNCTION_SPANS[1];
    if (callee.joined_span) return callee;
  }
  if (host != nullptr) callee.host_word = host->Find(name);
  return callee;
}

inline bool MayStandBeforeGroup(std::u16string_view name, const HostWords* host) noexcept {
  return CalleeOf(name, host).MayStandBeforeGroup();
}

// A run of digits and "." with `points` of them is a number when it holds at most one
// "." and a digit.
constexpr bool IsNumberShape(std::size_t length, std::size_t points) noexcept {
  return points == 0 || (points == 1 && length > 1);
}

// The "." in a run of digits and "." up to the second: more tell nothing more.
constexpr std::size_t PointsIn(std::u16string_view run) noexcept {
  std::size_t points = 0;
  for (const char16_t c : run) {
    if (c == u'.' && ++points == 2) break;
  }
  return points;
}

// A name holds at least one letter: "_1" and "__" are no names.
constexpr bool HoldsLetter(std::uint16_t classes) noexcept { return (classes & CHAR_CASED) != 0; }

// The characters of a name, by the union of their classes: letters, digits and "_", and
// at least one letter.
constexpr bool IsNameShape(std::uint16_t classes) noexcept {
  return (classes & ~(CHAR_WORD | CHAR_DIGIT)) == 0 && HoldsLetter(classes);
}

// An "e" or "E" right after a digit or "." begins a number literal's exponent.
constexpr bool StartsExponent(char16_t before, char16_t c) noexcept {
  return (c | 0x20) == u'e' && IsNumberChar(before);
}

// The words of a token are its runs of letters and "_"; digits end them, so "x1and2"
// holds the word operator "and". Whether any word of `name` is a word operator.
constexpr bool HoldsWordOperator(std::u16string_view name) noexcept {
  std::size_t k = 0;
  while (k < name.size()) {
    while (k < name.size() && !(ClassOfCharacter(name[k]) & CHAR_WORD)) ++k;
    const std::size_t word = k;
    while (k < name.size() && (ClassOfCharacter(name[k]) & CHAR_WORD)) ++k;
    if (WordOperatorOf(name.substr(word, k - word)) != Op::None) return true;
  }
  return false;
}

// The parentheses pair up by their counts alone: "1)+(2" is balanced, "((1)" is not.
class GroupBalance {
 public:
  constexpr void Open() noexcept { ++opening_; }
  constexpr void Close() noexcept { ++closing_; }
  constexpr bool Balanced() const noexcept { return opening_ == closing_; }

 private:
  std::size_t opening_ = 0;
  std::size_t closing_ = 0;
};

}  // namespace vandrelcalc
