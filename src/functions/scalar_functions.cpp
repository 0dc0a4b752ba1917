// The scalar functions: circular and inverse circular, hyperbolic, logarithms and roots,
// rounding and the 32-bit complement.
#include "functions/scalar_functions.hpp"

#include <cmath>

#include "base/errors.hpp"
#include "base/int32_conversion.hpp"
#include "base/number_text.hpp"
#include "functions/angle_tests.hpp"
#include "functions/checked_arithmetic.hpp"
#include "base/limits.hpp"
#include "functions/function_constants.hpp"

namespace vandrelcalc::scalar {
namespace {

// The angle tests judge the angle as its text reads back.
double AngleText(double x) { return RoundTo15Digits(x); }

// The text form differs from x by at most half a unit of its 15th digit: an angle whose
// quotient by PI_VALUE / 2 lies clearly farther than the tolerance from every whole
// number fails every angle test whatever its text, so it needs neither the text nor the
// tests. NaN and infinities are never clear and take the tests (which refuse them).
bool ClearOfHalfPiMultiples(double x) noexcept {
  const double q = std::fabs(x) / (PI_VALUE / 2);
  const double distance = std::fabs(q - std::floor(q + 0.5));
  return distance > ZERO_TEST_TOLERANCE + q * 1e-14;
}

double Pole(bool positive) { return positive ? LARGEST_VALUE : -LARGEST_VALUE; }

// Reports a domain error; the function's value stays x.
double RefuseArgument(double x, ErrorSink& errors) {
  ReportError(errors, ERR_BAD_ARGUMENT);
  return x;
}

// sqrt((x - 1) · (x + 1)) for 1 < |x| < 2, where 1/x would lose the digits that tell x
// from 1: arcsec and arccsc there go through the arctangent of it.
double SecantLeg(double x) { return std::sqrt((x - 1) * (x + 1)); }
bool NearUnit(double x) { return std::fabs(x) > 1 && std::fabs(x) < 2; }

}  // namespace

double Sin(double x) {
  if (ClearOfHalfPiMultiples(x)) return std::sin(x);
  return IsMultipleOfPi(AngleText(x)) ? 0.0 : std::sin(x);
}

double Cos(double x) {
  if (ClearOfHalfPiMultiples(x)) return std::cos(x);
  return IsOddMultipleOfHalfPi(AngleText(x)) ? 0.0 : std::cos(x);
}

double Tan(double x) {
  if (ClearOfHalfPiMultiples(x)) return std::tan(x);
  const double angle = AngleText(x);
  if (IsOddMultipleOfHalfPi(angle)) return Pole(IsPositiveTangentPole(angle));
  if (IsMultipleOfPi(angle)) return 0.0;
  return std::tan(x);
}

double Cot(double x) {
  if (ClearOfHalfPiMultiples(x)) return Divide(1.0, std::tan(x));
  const double angle = AngleText(x);
  if (IsMultipleOfPi(angle)) return Pole(IsPositiveCotangentPole(angle));
  if (IsOddMultipleOfHalfPi(angle)) return 0.0;
  return Divide(1.0, std::tan(x));
}

// No tolerance here: only an exact zero of the cosine or sine is a pole.
double Sec(double x) {
  const double c = std::cos(x);
  return c == 0 ? LARGEST_VALUE : Divide(1.0, c);
}

double Csc(double x) {
  const double s = std::sin(x);
  return s == 0 ? LARGEST_VALUE : Divide(1.0, s);
}

// At ±1 the ends are ±PI_VALUE / 2 (arcsin) and 0 or PI_VALUE (arccos), the stored π.
double Arcsin(double x, ErrorSink& errors) {
  if (!(std::fabs(x) <= 1)) return RefuseArgument(x, errors);
  if (std::fabs(x) == 1) return std::copysign(PI_VALUE / 2, x);
  return std::asin(x);
}

double Arccos(double x, ErrorSink& errors) {
  if (!(std::fabs(x) <= 1)) return RefuseArgument(x, errors);
  if (x == 1) return 0.0;
  if (x == -1) return PI_VALUE;
  return std::acos(x);
}

double Arctan(double x) { return std::atan(x); }

// Range (0, π). Beyond 1, arctan(1/x) keeps the digits that q - arctan(x) cancels.
double Arccot(double x) { return x > 1 ? std::atan(1.0 / x) : QUARTER_TURN - std::atan(x); }

// Defined for |x| >= 1: arcsec in [0, π], arccsc in [-π/2, π/2].
double Arcsec(double x, ErrorSink& errors) {
  if (!(std::fabs(x) >= 1)) return RefuseArgument(x, errors);
  if (NearUnit(x)) {
    const double t = std::atan(SecantLeg(x));
    return x > 0 ? t : std::acos(-1.0) - t;
  }
  return std::acos(1.0 / x);
}

double Arccsc(double x, ErrorSink& errors) {
  if (!(std::fabs(x) >= 1)) return RefuseArgument(x, errors);
  if (NearUnit(x)) return std::copysign(std::atan(1.0 / SecantLeg(x)), x);
  return std::asin(1.0 / x);
}

// Multiplied first, then divided, as written: x · PI_VALUE / 180.
double AngToRad(double x) { return x * PI_VALUE / DEGREES_PER_HALF_TURN; }

double RadToAng(double x) { return x * DEGREES_PER_HALF_TURN / PI_VALUE; }

// The library's own hyperbolic functions keep their digits for tiny and negative
// arguments and overflow only where the true value leaves the double range.
double Sh(double x) { return std::sinh(x); }
double Ch(double x) { return std::cosh(x); }
double Th(double x) { return std::tanh(x); }
double Arsh(double x) { return std::asinh(x); }

// |x| < 1 is refused; x <= -1 has no real value, a failure.
double Arch(double x, ErrorSink& errors) {
  if (!(std::fabs(x) >= 1)) return RefuseArgument(x, errors);
  if (x <= -1) FailOther();
  return std::acosh(x);
}

// x = 1 makes (x + 1) / (1 - x) divide by zero, a failure; x <= -1 and x > 1 make that
// quotient not positive, which is refused.
double Arth(double x, ErrorSink& errors) {
  if (x == 1) FailOther();
  if (!(x > -1 && x < 1)) return RefuseArgument(x, errors);
  return std::atanh(x);
}

double Exp(double x) { return std::exp(x); }

double Ln(double x, ErrorSink& errors) {
  if (!(x > 0)) return RefuseArgument(x, errors);
  return std::log(x);
}

// The base-10 logarithm itself, so that powers of ten give whole numbers.
double Lg(double x, ErrorSink& errors) {
  if (!(x > 0)) return RefuseArgument(x, errors);
  return std::log10(x);
}

double Sqr(double x, ErrorSink& errors) {
  if (!(x >= 0)) return RefuseArgument(x, errors);
  return std::sqrt(x);
}

double Abs(double x) { return std::fabs(x); }

double Sgn(double x) {
  if (x > 0) return 1.0;
  if (x < 0) return -1.0;
  return 0.0;
}

double Int(double x) { return std::floor(x); }

double Fix(double x) { return std::trunc(x); }

// The bit-wise complement of x as a 32-bit integer, that is -n - 1.
double Not(double x) { return static_cast<double>(~ToInt32(x)); }

}  // namespace vandrelcalc::scalar
