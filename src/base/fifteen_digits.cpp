// Fifteen significant digits of a double by one multiplication with a power of ten.
//
// A magnitude is m * 2^e with m in [2^52, 2^53) once normalised, and its digits are
// m * 2^e * 10^(14 - E) rounded to a whole number, E the decimal exponent of its first
// digit. 10^k is kept as a 64-bit significand c truncated from the exact value:
// 10^k = (c + d) * 2^(b - 63) with b = floor(log2 10^k) and 0 <= d < 1. The 128-bit product
// 8m * c then holds the scaled magnitude with its binary point 65 to 73 bits from the right,
// short of the exact product by d * 8m, less than a 2^-8 part of a unit: the integer part
// and the first 64 bits of the fraction decide the rounding unless that fraction lies
// within this shortfall of a half.
#include "base/fifteen_digits.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace vandrelcalc {
namespace {

constexpr std::uint64_t FIFTEEN_DIGITS_END = 1000000000000000;

// The powers 10^k that scale some magnitude into 15 digits: k = 14 - E for the decimal
// exponents E of the first digit, from -324 (the smallest subnormal) to 309 (where the
// first guess for the largest doubles, one too low, is corrected).
constexpr int LOWEST_POWER = -295;
constexpr int HIGHEST_POWER = 338;
constexpr std::size_t POWER_COUNT = HIGHEST_POWER - LOWEST_POWER + 1;

struct PowersOfTen {
  std::uint64_t significand[POWER_COUNT];     // c, in [2^63, 2^64)
  std::int16_t binary_exponent[POWER_COUNT];  // b
};

// A whole number of up to 1,152 bits in 32-bit limbs, lowest first: room for 10^338 and
// for 2^1151, whose quotients by 10^295 keep more than 64 bits.
class BigNumber {
 public:
  static constexpr int LIMBS = 36;

  explicit constexpr BigNumber(int power_of_two) {
    limbs_[power_of_two / 32] = std::uint32_t{1} << (power_of_two % 32);
  }

  constexpr void MultiplyByTen() {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = std::uint64_t{limb} * 10 + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
  }

  // Rounds down, so that repeated divisions give floor(2^n / 10^j) exactly.
  constexpr void DivideByTen() {
    std::uint64_t remainder = 0;
    for (int i = LIMBS - 1; i >= 0; --i) {
      const std::uint64_t part = (remainder << 32) | limbs_[i];
      limbs_[i] = static_cast<std::uint32_t>(part / 10);
      remainder = part % 10;
    }
  }

  constexpr int BitLength() const {
    for (int i = LIMBS - 1; i >= 0; --i) {
      if (limbs_[i] != 0) return 32 * i + std::bit_width(limbs_[i]);
    }
    return 0;
  }

  // The highest 64 bits, truncated (zeros appended below a shorter number).
  constexpr std::uint64_t Top64() const {
    const int length = BitLength();
    if (length <= 64) return Limbs64(0) << (64 - length);
    const int offset = length - 64;
    const int limb = offset / 32;
    const int bit = offset % 32;
    const std::uint64_t low = Limbs64(limb);
    if (bit == 0) return low;
    const std::uint64_t above = limb + 2 < LIMBS ? limbs_[limb + 2] : 0;
    return (low >> bit) | (above << (64 - bit));
  }

 private:
  constexpr std::uint64_t Limbs64(int i) const {
    return limbs_[i] | (std::uint64_t{limbs_[i + 1]} << 32);
  }

  std::uint32_t limbs_[LIMBS] = {};
};

constexpr PowersOfTen BuildPowersOfTen() {
  PowersOfTen powers{};
  BigNumber power(0);  // 10^k
  for (int k = 0; k <= HIGHEST_POWER; ++k) {
    const auto i = static_cast<std::size_t>(k - LOWEST_POWER);
    powers.significand[i] = power.Top64();
    powers.binary_exponent[i] = static_cast<std::int16_t>(power.BitLength() - 1);
    power.MultiplyByTen();
  }
  constexpr int SCALE = 32 * BigNumber::LIMBS - 1;
  BigNumber quotient(SCALE);  // floor(2^SCALE / 10^j)
  for (int j = 1; j <= -LOWEST_POWER; ++j) {
    quotient.DivideByTen();
    const auto i = static_cast<std::size_t>(-j - LOWEST_POWER);
    powers.significand[i] = quotient.Top64();
    powers.binary_exponent[i] = static_cast<std::int16_t>(quotient.BitLength() - 1 - SCALE);
  }
  return powers;
}

constexpr PowersOfTen POWERS_OF_TEN = BuildPowersOfTen();

static_assert(POWERS_OF_TEN.significand[0 - LOWEST_POWER] == std::uint64_t{1} << 63);
static_assert(POWERS_OF_TEN.significand[27 - LOWEST_POWER] ==
              std::uint64_t{7450580596923828125} << 1);  // 5^27
static_assert(POWERS_OF_TEN.binary_exponent[-1 - LOWEST_POWER] == -4);
static_assert(POWERS_OF_TEN.significand[-1 - LOWEST_POWER] == 0xCCCCCCCCCCCCCCCC);

// floor(x * log10 2) for the binary exponents x of doubles, without a table.
constexpr int FloorLog10OfPowerOfTwo(int x) { return (x * 78913) >> 18; }

// Checked against 15 digits of log10 2, which lie within 2.2E-13 of it over this range, where
// no multiple of log10 2 comes nearer than 1E-4 to a whole number.
static_assert([] {
  for (std::int64_t x = -1074; x <= 1023; ++x) {
    const std::int64_t scaled = x * 301029995663981;
    constexpr std::int64_t ONE = 1000000000000000;
    const std::int64_t floor = scaled >= 0 ? scaled / ONE : -((-scaled + ONE - 1) / ONE);
    if (FloorLog10OfPowerOfTwo(static_cast<int>(x)) != floor) return false;
  }
  return true;
}());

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

constexpr bool SameProduct(std::uint64_t a, std::uint64_t b) {
  const Product by_halves = MultiplyByHalves(a, b);
  const Product product = Multiply(a, b);
  return by_halves.high == product.high && by_halves.low == product.low;
}
static_assert(MultiplyByHalves(~std::uint64_t{0}, ~std::uint64_t{0}).high == ~std::uint64_t{1});
static_assert(MultiplyByHalves(~std::uint64_t{0}, ~std::uint64_t{0}).low == 1);
static_assert(SameProduct(0xFFFFFFFF00000001, 0x00000001FFFFFFFF));
static_assert(SameProduct(0x8000000000000000, 0xCCCCCCCCCCCCCCCC));
static_assert(SameProduct(0x0123456789ABCDEF, 0xFEDCBA9876543210));

}  // namespace

Decimal15 FindDecimal15(std::uint64_t magnitude_bits) noexcept {
  constexpr Decimal15 UNDECIDED = {0, 0};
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
