// The table of powers of ten behind FindDecimal15, built at compile time from exact
// big whole numbers, with checks of the helpers the header's arithmetic rests on.
#include "base/fifteen_digits.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace vandrelcalc::fifteen_digits {
namespace {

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

}  // namespace

constexpr PowersOfTen POWERS_OF_TEN = BuildPowersOfTen();

static_assert(POWERS_OF_TEN.significand[0 - LOWEST_POWER] == std::uint64_t{1} << 63);
static_assert(POWERS_OF_TEN.significand[27 - LOWEST_POWER] == std::uint64_t{7450580596923828125}
                                                                  << 1);  // 5^27
static_assert(POWERS_OF_TEN.binary_exponent[-1 - LOWEST_POWER] == -4);
static_assert(POWERS_OF_TEN.significand[-1 - LOWEST_POWER] == 0xCCCCCCCCCCCCCCCC);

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

namespace {
constexpr bool SameProduct(std::uint64_t a, std::uint64_t b) {
  const Product by_halves = MultiplyByHalves(a, b);
  const Product product = Multiply(a, b);
  return by_halves.high == product.high && by_halves.low == product.low;
}
}  // namespace

static_assert(MultiplyByHalves(~std::uint64_t{0}, ~std::uint64_t{0}).high == ~std::uint64_t{1});
static_assert(MultiplyByHalves(~std::uint64_t{0}, ~std::uint64_t{0}).low == 1);
static_assert(SameProduct(0xFFFFFFFF00000001, 0x00000001FFFFFFFF));
static_assert(SameProduct(0x8000000000000000, 0xCCCCCCCCCCCCCCCC));
static_assert(SameProduct(0x0123456789ABCDEF, 0xFEDCBA9876543210));

}  // namespace vandrelcalc::fifteen_digits
