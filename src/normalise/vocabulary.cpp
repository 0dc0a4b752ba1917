// Lookups in the rewriting's vocabulary.
#include "normalise/vocabulary.hpp"

#include <cstdint>

namespace vandrelcalc {
namespace {

// The first letters and lengths that occur in a table: most names fail one of the two
// tests, so a lookup rarely compares a text.
struct NameFilter {
  std::uint32_t first_letters = 0;  // bit k: an entry begins with 'a' + k
  std::uint32_t lengths = 0;        // bit k: an entry has k characters

  constexpr void Add(std::u16string_view name) {
    first_letters |= std::uint32_t{1} << (name[0] - u'a');
    lengths |= std::uint32_t{1} << name.size();
  }
  constexpr bool MayHold(std::u16string_view text) const noexcept {
    return !text.empty() && text.size() < 32 && ((lengths >> text.size()) & 1U) != 0 &&
           text[0] >= u'a' && text[0] <= u'z' &&
           ((first_letters >> (text[0] - u'a')) & 1U) != 0;
  }
};

constexpr NameFilter WORD_FILTER = [] {
  NameFilter filter;
  for (const WordOperator& entry : WORD_OPERATORS) filter.Add(entry.word);
  return filter;
}();

constexpr NameFilter REPLACEMENT_FILTER = [] {
  NameFilter filter;
  for (const NameReplacement& entry : NAME_REPLACEMENTS) filter.Add(entry.name);
  return filter;
}();

}  // namespace

char16_t WordOperatorSymbol(std::u16string_view word) noexcept {
  if (!WORD_FILTER.MayHold(word)) return 0;
  for (const WordOperator& entry : WORD_OPERATORS) {
    if (entry.word == word) return entry.symbol;
  }
  return 0;
}

std::u16string_view NameReplacementOf(std::u16string_view name) noexcept {
  if (!REPLACEMENT_FILTER.MayHold(name)) return {};
  for (const NameReplacement& entry : NAME_REPLACEMENTS) {
    if (entry.name == name) return entry.replacement;
  }
  return {};
}

}  // namespace vandrelcalc
