// The scalar functions: circular and inverse circular, hyperbolic, logarithms and roots,
// rounding and the 32-bit complement.
#include "functions/scalar_functions.hpp"

#include <cmath>
#include <optional>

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
Checked<double> AngleText(double x) { return ReadBackFromText(x); }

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

// An angle test on x as its text reads back.
Checked<bool> TestAngle(Checked<bool> (*test)(double), double x) {
  const Checked<double> angle = AngleText(x);
  if (angle.Failed()) return angle.Why();
  return test(angle.Value());
}

// The angle tests of tan and cot: ±LARGEST_VALUE where `at_pole` holds (its sign from
// `positive_pole`), 0 where `at_zero` holds, otherwise nothing.
struct PolesAndZeros {
  Checked<bool> (*at_pole)(double);
  bool (*positive_pole)(double);
  Checked<bool> (*at_zero)(double);
};

Checked<std::optional<double>> PoleOrZero(const PolesAndZeros& tests, double x) {
  const Checked<double> angle = AngleText(x);
  if (angle.Failed()) return angle.Why();
  const Checked<bool> pole = tests.at_pole(angle.Value());
  if (pole.Failed()) return pole.Why();
  if (pole.Value()) return std::optional<double>{Pole(tests.positive_pole(angle.Value()))};
  const Checked<bool> zero = tests.at_zero(angle.Value());
  if (zero.Failed()) return zero.Why();
  if (zero.Value()) return std::optional<double>{0.0};
  return std::optional<double>{};
}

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

Checked<double> Sin(double x) {
  if (!ClearOfHalfPiMultiples(x)) {
    const Checked<bool> zero = TestAngle(IsMultipleOfPi, x);
    if (zero.Failed()) return zero.Why();
    if (zero.Value()) return 0.0;
  }
  return std::sin(x);
}

Checked<double> Cos(double x) {
  if (!ClearOfHalfPiMultiples(x)) {
    const Checked<bool> zero = TestAngle(IsOddMultipleOfHalfPi, x);
    if (zero.Failed()) return zero.Why();
    if (zero.Value()) return 0.0;
  }
  return std::cos(x);
}

Checked<double> Tan(double x) {
  if (!ClearOfHalfPiMultiples(x)) {
    const Checked<std::optional<double>> special =
        PoleOrZero({IsOddMultipleOfHalfPi, IsPositiveTangentPole, IsMultipleOfPi}, x);
    if (special.Failed()) return special.Why();
    if (special.Value()) return *special.Value();
  }
  return std::tan(x);
}

Checked<double> Cot(double x) {
  if (!ClearOfHalfPiMultiples(x)) {
    const Checked<std::optional<double>> special =
        PoleOrZero({IsMultipleOfPi, IsPositiveCotangentPole, IsOddMultipleOfHalfPi}, x);
    if (special.Failed()) return special.Why();
    if (special.Value()) return *special.Value();
  }
  return Divide(1.0, std::tan(x));
}

// No tolerance here: only an exact zero of the cosine or sine is a pole.
Checked<double> Sec(double x) {
  const double c = std::cos(x);
  if (c == 0) return LARGEST_VALUE;
  return Divide(1.0, c);
}

Checked<double> Csc(double x) {
  const double s = std::sin(x);
  if (s == 0) return LARGEST_VALUE;
  return Divide(1.0, s);
}

// At ±1 the ends are ±PI_VALUE / 2 (arcsin) and 0 or PI_VALUE (arccos), the stored π.
Checked<double> Arcsin(double x, ErrorSink& errors) {
  if (!(std::fabs(x) <= 1)) return RefuseArgument(x, errors);
  if (std::fabs(x) == 1) return std::copysign(PI_VALUE / 2, x);
  return std::asin(x);
}

Checked<double> Arccos(double x, ErrorSink& errors) {
  if (!(std::fabs(x) <= 1)) return RefuseArgument(x, errors);
  if (x == 1) return 0.0;
  if (x == -1) return PI_VALUE;
  return std::acos(x);
}

double Arctan(double x) { return std::atan(x); }

// Range (0, π). Beyond 1, arctan(1/x) keeps the digits that q - arctan(x) cancels.
double Arccot(double x) { return x > 1 ? std::atan(1.0 / x) : QUARTER_TURN - std::atan(x); }

// Defined for |x| >= 1: arcsec in [0, π], arccsc in [-π/2, π/2].
Checked<double> Arcsec(double x, ErrorSink& errors) {
  if (!(std::fabs(x) >= 1)) return RefuseArgument(x, errors);
  if (NearUnit(x)) {
    const double t = std::atan(SecantLeg(x));
    return x > 0 ? t : std::acos(-1.0) - t;
  }
  return std::acos(1.0 / x);
}

Checked<double> Arccsc(double x, ErrorSink& errors) {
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
Checked<double> Arch(double x, ErrorSink& errors) {
  if (!(std::fabs(x) >= 1)) return RefuseArgument(x, errors);
  if (x <= -1) return Failure::Other;
  return std::acosh(x);
}

// x = 1 makes (x + 1) / (1 - x) divide by zero, a failure; x <= -1 and x > 1 make that
// quotient not positive, which is refused.
Checked<double> Arth(double x, ErrorSink& errors) {
  if (x == 1) return Failure::Other;
  if (!(x > -1 && x < 1)) return RefuseArgument(x, errors);
  return std::atanh(x);
}

double Exp(double x) { return std::exp(x); }

Checked<double> Ln(double x, ErrorSink& errors) {
  if (!(x > 0)) return RefuseArgument(x, errors);
  return std::log(x);
}

// The base-10 logarithm itself, so that powers of ten give whole numbers.
Checked<double> Lg(double x, ErrorSink& errors) {
  if (!(x > 0)) return RefuseArgument(x, errors);
  return std::log10(x);
}

Checked<double> Sqr(double x, ErrorSink& errors) {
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
Checked<double> Not(double x) {
  const Checked<std::int32_t> n = ToInt32(x);
  if (n.Failed()) return n.Why();
  return static_cast<double>(~n.Value());
}

}  // namespace vandrelcalc::scalar
