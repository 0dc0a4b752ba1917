// The operator symbols by their first character, derived from the lexicon's table: a
// symbol costs a table read and at most two comparisons instead of a search.
#pragma once

#include <cstddef>

#include "base/lexicon.hpp"

namespace vandrelcalc {

struct SymbolTable {
  // The two-character symbols that begin with one character: at most two.
  struct Pairs {
    char16_t second[2];
    Op op[2];  // Op::None where there is no pair
  };
  Op single[128];  // the operator of each one-character symbol, or Op::None
  Pairs pairs[128];
  bool fits = true;

  constexpr SymbolTable() : single{}, pairs{} {
    for (std::size_t c = 0; c < 128; ++c) {
      single[c] = OneCharacterOperator(static_cast<char16_t>(c));
      pairs[c] = Pairs{{0, 0}, {Op::None, Op::None}};
    }
    for (const OperatorWord& entry : OPERATORS) {
      if (entry.spelling.size() != 2) continue;
      Pairs& p = pairs[entry.spelling[0]];
      const int k = p.op[0] == Op::None ? 0 : p.op[1] == Op::None ? 1 : 2;
      if (k == 2) {
        fits = false;
        continue;
      }
      p.second[k] = entry.spelling[1];
      p.op[k] = entry.op;
    }
  }
};
inline constexpr SymbolTable SYMBOLS{};
static_assert(SYMBOLS.fits, "a symbol starts more than two two-character symbols");

// The operator of a one-character symbol, or Op::None.
constexpr Op SingleSymbol(char16_t c) noexcept { return c < 128 ? SYMBOLS.single[c] : Op::None; }

// The two-character symbol of first (a one-character symbol) and second, or Op::None.
constexpr Op PairedSymbol(char16_t first, char16_t second) noexcept {
  const SymbolTable::Pairs& p = SYMBOLS.pairs[first];
  if (p.second[0] == second) return p.op[0];
  return p.second[1] == second ? p.op[1] : Op::None;
}

}  // namespace vandrelcalc
