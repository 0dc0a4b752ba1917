// Lookups in the lexicon, built from its tables at compile time.
#include "base/lexicon.hpp"

#include <array>
#include <cstdint>

namespace vandrelcalc {
namespace {

// Function names in an open-addressing hash table: a lookup hashes the name once and
// usually compares it with a single entry.
constexpr std::size_t FUNCTION_TABLE_SIZE = 256;  // a power of two, over twice the names
constexpr std::uint8_t NO_FUNCTION = 0xFF;
static_assert(FUNCTIONS.size() * 2 < FUNCTION_TABLE_SIZE && FUNCTIONS.size() < NO_FUNCTION);

constexpr std::size_t FunctionHash(std::u16string_view name) noexcept {
  std::uint32_t h = static_cast<std::uint32_t>(name.size());
  for (const char16_t c : name) h = h * 33u + c;
  return (h ^ (h >> 7)) & (FUNCTION_TABLE_SIZE - 1);
}

struct FunctionTable {
  std::array<std::uint8_t, FUNCTION_TABLE_SIZE> ids{};
  std::size_t longest_probe = 0;
  constexpr FunctionTable() {
    for (std::uint8_t& id : ids) id = NO_FUNCTION;
    for (std::size_t i = 0; i < FUNCTIONS.size(); ++i) {
      std::size_t probe = 0;
      std::size_t k = FunctionHash(FUNCTIONS[i].spelling);
      while (ids[k] != NO_FUNCTION) {
        k = (k + 1) & (FUNCTION_TABLE_SIZE - 1);
        ++probe;
      }
      ids[k] = static_cast<std::uint8_t>(i);
      if (probe > longest_probe) longest_probe = probe;
    }
  }
};
constexpr FunctionTable FUNCTION_TABLE{};
static_assert(FUNCTION_TABLE.longest_probe <= 2, "choose another hash or a larger table");

// The replaced names (aliases and valued constants) grouped by first letter, so that a
// lookup compares a handful of names.
struct Replacement {
  std::u16string_view name;
  std::u16string_view text;
};

constexpr std::size_t LETTERS = 26;
constexpr std::size_t MOST_REPLACEMENTS_PER_LETTER = 6;  // the six names starting with "h"

struct ReplacementBuckets {
  std::array<std::array<Replacement, MOST_REPLACEMENTS_PER_LETTER>, LETTERS> entries{};
  std::array<std::uint8_t, LETTERS> counts{};
  bool fits = true;
  constexpr void Add(std::u16string_view name, std::u16string_view text) {
    const auto letter = static_cast<std::size_t>(name[0] - u'a');
    if (counts[letter] == MOST_REPLACEMENTS_PER_LETTER) {
      fits = false;
      return;
    }
    entries[letter][counts[letter]++] = {name, text};
  }
  constexpr ReplacementBuckets() {
    for (std::size_t i = CANONICAL_FUNCTION_COUNT; i < FUNCTIONS.size(); ++i) {
      Add(FUNCTIONS[i].spelling, FunctionOf(FUNCTIONS[i].canonical).spelling);
    }
    for (const ConstantWord& entry : CONSTANTS) {
      if (!entry.replacement.empty()) Add(entry.name, entry.replacement);
    }
  }
};
constexpr ReplacementBuckets REPLACEMENT_BUCKETS{};
static_assert(REPLACEMENT_BUCKETS.fits, "raise MOST_REPLACEMENTS_PER_LETTER");

}  // namespace

// Names are short: a plain loop after the length test beats the general comparison's call.
constexpr bool SameName(std::u16string_view spelling, std::u16string_view name) noexcept {
  if (spelling.size() != name.size()) return false;
  for (std::size_t k = 0; k < name.size(); ++k) {
    if (spelling[k] != name[k]) return false;
  }
  return true;
}

std::optional<FunctionId> LookUpFunctionId(std::u16string_view name) noexcept {
  for (std::size_t k = FunctionHash(name);; k = (k + 1) & (FUNCTION_TABLE_SIZE - 1)) {
    const std::uint8_t id = FUNCTION_TABLE.ids[k];
    if (id == NO_FUNCTION) return std::nullopt;
    if (SameName(FUNCTIONS[id].spelling, name)) return static_cast<FunctionId>(id);
  }
}

std::u16string_view LookUpNameReplacement(std::u16string_view name) noexcept {
  const auto letter = static_cast<std::size_t>(name[0] - u'a');
  for (std::size_t k = 0; k < REPLACEMENT_BUCKETS.counts[letter]; ++k) {
    const Replacement& entry = REPLACEMENT_BUCKETS.entries[letter][k];
    if (SameName(entry.name, name)) return entry.text;
  }
  return {};
}

}  // namespace vandrelcalc
