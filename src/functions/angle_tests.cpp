// Zero and pole tests of the circular functions.
#include "functions/angle_tests.hpp"

#include <cmath>
#include <cstdint>

#include "base/int32_conversion.hpp"
#include "functions/function_constants.hpp"

namespace vandrelcalc {
namespace {

enum class HalfPiMultiple : std::uint8_t { None, Even, Odd };

// Which multiple of π/2 the angle is taken for, judged on the quotient, not the angle.
Checked<HalfPiMultiple> NearestHalfPiMultiple(double angle) noexcept {
  const double q = std::fabs(angle / (PI_VALUE / 2));
  const double k = std::floor(q + 0.5);
  if (!(std::fabs(q - k) < ZERO_TEST_TOLERANCE)) return HalfPiMultiple::None;
  const Checked<std::int32_t> n = ToInt32(k);  // fails once q + 0.5 reaches 2^31
  if (n.Failed()) return n.Why();
  return n.Value() % 2 == 0 ? HalfPiMultiple::Even : HalfPiMultiple::Odd;
}

Checked<bool> IsHalfPiMultiple(double angle, HalfPiMultiple which) noexcept {
  const Checked<HalfPiMultiple> multiple = NearestHalfPiMultiple(angle);
  if (multiple.Failed()) return multiple.Why();
  return multiple.Value() == which;
}

// The angle's place within its turn, from -0.5 to 0.5 (in turns).
double PlaceInTurn(double angle) {
  const double k = std::floor(angle / TWO_PI_VALUE + 0.5);
  return (angle - (k + k) * PI_VALUE) / TWO_PI_VALUE;
}

bool IsPoleOnPositiveSide(double angle, double pole_place) {
  const double w = PlaceInTurn(angle);
  return w >= 0 && w - pole_place <= POLE_TEST_TOLERANCE;
}

}  // namespace

Checked<bool> IsMultipleOfPi(double angle) noexcept {
  return IsHalfPiMultiple(angle, HalfPiMultiple::Even);
}

Checked<bool> IsOddMultipleOfHalfPi(double angle) noexcept {
  return IsHalfPiMultiple(angle, HalfPiMultiple::Odd);
}

bool IsPositiveTangentPole(double angle) { return IsPoleOnPositiveSide(angle, TANGENT_POLE_PLACE); }

bool IsPositiveCotangentPole(double angle) {
  return IsPoleOnPositiveSide(angle, COTANGENT_POLE_PLACE);
}

}  // namespace vandrelcalc
