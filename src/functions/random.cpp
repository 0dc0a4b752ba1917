// "rnd" on the instance's Mersenne Twister.
#include "functions/random.hpp"

#include <cstdint>

#include "base/bit_cast.hpp"

namespace vandrelcalc {
namespace {

// The top 53 bits of a draw as a fraction: every double k / 2^53 in [0, 1) equally likely,
// and never 1 (which std::generate_canonical may round up to).
constexpr int FRACTION_BITS = 53;
constexpr int DROPPED_BITS = 64 - FRACTION_BITS;
constexpr double FRACTION_SCALE = 1.0 / static_cast<double>(std::uint64_t{1} << FRACTION_BITS);

double ToUnitInterval(std::uint64_t draw) {
  return static_cast<double>(draw >> DROPPED_BITS) * FRACTION_SCALE;
}

}  // namespace

double NextRandom(RandomState& random, double argument) {
  if (argument < 0) {
    random.Engine.seed(BitCast<std::uint64_t>(argument));
  } else if (argument == 0 && random.Drawn) {
    return random.Last;
  }
  random.Last = ToUnitInterval(random.Engine());
  random.Drawn = true;
  return random.Last;
}

}  // namespace vandrelcalc
