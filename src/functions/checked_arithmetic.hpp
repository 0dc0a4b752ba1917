// Failure detection for the functions' arithmetic. The standard library raises no signals
// for these steps, so a failed step is read off its operands and its result.
#pragma once

#include <cmath>

#include "base/failure.hpp"
#include "base/number_text.hpp"

namespace vandrelcalc {

// A result of a function of `argument`: an infinity from a finite argument left the double
// range, a NaN from a number is an invalid operation; both count as overflow.
inline Checked<double> CheckResult(double result, double argument) noexcept {
  if (std::isinf(result) && std::isfinite(argument)) return Failure::Overflow;
  if (std::isnan(result) && !std::isnan(argument)) return Failure::Overflow;
  return result;
}

// A step whose operands are finite (15-digit argument values and partial results that
// passed this check): any result that is not finite is an overflow.
inline Checked<double> CheckFinite(double result) noexcept {
  if (!std::isfinite(result)) return Failure::Overflow;
  return result;
}

// A non-zero number divided by zero is a failure of its own; 0 / 0 is an invalid operation.
inline Checked<double> Divide(double numerator, double denominator) noexcept {
  if (denominator == 0 && !std::isnan(numerator)) {
    return numerator == 0 ? Failure::Overflow : Failure::Other;
  }
  return numerator / denominator;
}

// v as its text form reads back. The texts of infinities and NaN do not read: a failure
// (not an overflow). A finite value next to the largest double, whose text rounds up past
// it, throws its overflow from the reading.
inline Checked<double> ReadBackFromText(double v) {
  if (!std::isfinite(v)) return Failure::Other;
  return RoundTo15Digits(v);
}

}  // namespace vandrelcalc
