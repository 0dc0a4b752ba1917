// Fifteen significant digits of a double: its exact binary value rounded to the nearest
// 15-digit decimal, from one 64 x 64-bit multiplication by a power of ten.
//
// A magnitude is m * 2^e with m in [2^52, 2^53) once normalised, and its digits are
// m * 2^e * 10^(14 - E) rounded to a whole number, E the decimal exponent of its first
// digit. 10^k is kept as a 64-bit significand c truncated from the exact value:
// 10^k = (c + d) * 2^(b - 63) with b = floor(log2 10^k) and 0 <= d < 1. The 128-bit product
// 8m * c then holds the scaled magnitude with its binary point 65 to 73 bits from the right,
// short of the exact product by d * 8m, less than a 2^-8 part of a unit: the integer part
// and the first 64 bits of the fraction decide the rounding unless that fraction lies
// within this shortfall of a half.
//
// Inline: the formatter calls it for nearly every value it writes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace vandrelcalc {

// value = digits * 10^(exponent - 14), digits in [1E+14, 1E+15); digits 0 when undecided.
struct Decimal15 {
  std::uint64_t digits;
  int exponent;  // decimal exponent of the first digit
};

namespace fifteen_digits {

// The powers 10^k that scale some magnitude into 15 digits: k = 14 - E for the decimal
// exponents E of the first digit, from -324 (the smallest subnormal) to 309 (where the
// first guess for the largest doubles, one too low, is corrected).
inline constexpr int LOWEST_POWER = -295;
inline constexpr int HIGHEST_POWER = 338;
inline constexpr std::size_t POWER_COUNT = HIGHEST_POWER - LOWEST_POWER + 1;

struct PowersOfTen {
  std::uint64_t significand[POWER_COUNT];     // c, in [2^63, 2^64)
  std::int16_t binary_exponent[POWER_COUNT];  // b
};

extern const PowersOfTen POWERS_OF_TEN;

// floor(x * log10 2) for the binary exponents x of doubles, without a table.
constexpr int FloorLog10OfPowerOfTwo(int x) { return (x * 78913) >> 18; }

struct Product {
  std::uint64_t high;
  std::uint64_t low;
};

// The 128-bit product from 32-bit halves, where the compiler has no 128-bit type.
constexpr Product MultiplyByHalves(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a_low = a & 0xFFFFFFFF;
  const std::uint64_t a_high = a >> 32;
  const std::uint64_t b_low = b & 0xFFFFFFFF;
  const std::uint64_t b_high = b >> 32;
  const std::uint64_t low_low = a_low * b_low;
  const std::uint64_t low_high = a_low * b_high;
  const std::uint64_t high_low = a_high * b_low;
  const std::uint64_t middle = (low_low >> 32) + (low_high & 0xFFFFFFFF) + (high_low & 0xFFFFFFFF);
  return {a_high * b_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32),
          (middle << 32) | (low_low & 0xFFFFFFFF)};
}

constexpr Product Multiply(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
  __extension__ typedef unsigned __int128 Wide;
  const Wide product = static_cast<Wide>(a) * b;
  return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
  return MultiplyByHalves(a, b);
#endif
}

}  // namespace fifteen_digits

// The rounding of the finite, non-zero magnitude whose bits (sign bit clear) are given.
// Undecided when the magnitude lies too close to a half between two 15-digit decimals for
// the product to tell which is nearer (a few values in ten thousand, exact halves among
// them): the caller then needs an exact formatter.
inline Decimal15 FindDecimal15(std::uint64_t magnitude_bits) noexcept {
  using namespace fifteen_digits;
  constexpr Decimal15 UNDECIDED = {0, 0};
  constexpr std::uint64_t FIFTEEN_DIGITS_END = 1000000000000000;
  constexpr std::uint64_t HIDDEN_BIT = std::uint64_t{1} << 52;
  const int biased_exponent = static_cast<int>(magnitude_bits >> 52);
  std::uint64_t m = magnitude_bits & (HIDDEN_BIT - 1);
  int e = biased_exponent - 1075;
  if (biased_exponent != 0) {
    m |= HIDDEN_BIT;
  } else {  // subnormal
    const int shift = std::countl_zero(m) - 11;
    m <<= shift;
    e = -1074 - shift;
  }
  // The magnitude lies in [2^(e+52), 2^(e+53)): the guess is its decimal exponent or one less.
  int exponent = FloorLog10OfPowerOfTwo(e + 52);
  const std::uint64_t m8 = m << 3;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto power = static_cast<std::size_t>(14 - exponent - LOWEST_POWER);
    const Product product = Multiply(m8, POWERS_OF_TEN.significand[power]);
    const int shift = 2 - e - POWERS_OF_TEN.binary_exponent[power];  // binary point - 64
    const std::uint64_t whole = product.high >> shift;
    if (whole >= FIFTEEN_DIGITS_END) {  // sixteen digits: the guess was one too low
      ++exponent;
      continue;
    }
    const std::uint64_t fraction = (product.high << (64 - shift)) | (product.low >> shift);
    // The exact fraction lies in [fraction, fraction + shortfall), in units of 2^-64.
    const std::uint64_t shortfall = (m8 >> shift) + 2;
    constexpr std::uint64_t HALF = std::uint64_t{1} << 63;
    std::uint64_t digits = whole;
    if (fraction > HALF) {
      ++digits;
    } else if (fraction + shortfall > HALF) {
      return UNDECIDED;
    }
    if (digits == FIFTEEN_DIGITS_END) {
      digits /= 10;
      ++exponent;
    }
    return {digits, exponent};
  }
  return UNDECIDED;
}

}  // namespace vandrelcalc
