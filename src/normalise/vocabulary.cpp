// Lookups in the rewriting's vocabulary.
#include "normalise/vocabulary.hpp"

#include <cstdint>

namespace vandrelcalc {
namespace {

constexpr std::size_t LETTERS = 26;
constexpr std::size_t MOST_REPLACEMENTS_PER_LETTER = 6;  // the six names starting with "h"

// The replaced names grouped by first letter, so a lookup compares a handful of names.
struct ReplacementBuckets {
  std::array<std::array<std::uint8_t, MOST_REPLACEMENTS_PER_LETTER>, LETTERS> entries{};
  std::array<std::uint8_t, LETTERS> counts{};
  constexpr ReplacementBuckets() {
    for (std::size_t i = 0; i < NAME_REPLACEMENTS.size(); ++i) {
      const auto letter = static_cast<std::size_t>(NAME_REPLACEMENTS[i].name[0] - u'a');
      entries[letter][counts[letter]++] = static_cast<std::uint8_t>(i);
    }
  }
};
constexpr ReplacementBuckets REPLACEMENT_BUCKETS{};

}  // namespace

std::u16string_view LookUpNameReplacement(std::u16string_view name) noexcept {
  const auto letter = static_cast<std::size_t>(name[0] - u'a');
  for (std::size_t k = 0; k < REPLACEMENT_BUCKETS.counts[letter]; ++k) {
    const NameReplacement& entry = NAME_REPLACEMENTS[REPLACEMENT_BUCKETS.entries[letter][k]];
    if (entry.name == name) return entry.replacement;
  }
  return {};
}

}  // namespace vandrelcalc
