// Fifteen significant digits of a double: its exact binary value rounded to the nearest
// 15-digit decimal, from one 64 x 64-bit multiplication by a power of ten.
#pragma once

#include <cstdint>

namespace vandrelcalc {

// value = digits * 10^(exponent - 14), digits in [1E+14, 1E+15); digits 0 when undecided.
struct Decimal15 {
  std::uint64_t digits;
  int exponent;  // decimal exponent of the first digit
};

// The rounding of the finite, non-zero magnitude whose bits (sign bit clear) are given.
// Undecided when the magnitude lies too close to a half between two 15-digit decimals for
// the product to tell which is nearer (a few values in ten thousand, exact halves among
// them): the caller then needs an exact formatter.
Decimal15 FindDecimal15(std::uint64_t magnitude_bits) noexcept;

}  // namespace vandrelcalc
