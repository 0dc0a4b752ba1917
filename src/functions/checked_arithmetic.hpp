// Failure detection for the functions' arithmetic. The standard library raises no signals
// for these steps, so a failed step is read off its operands and its result.
#pragma once

#include <cmath>

#include "base/failure.hpp"

namespace vandrelcalc {

// A result of a function of `argument`: an infinity from a finite argument left the double
// range, a NaN from a number is an invalid operation; both count as overflow.
inline double CheckResult(double result, double argument) {
  if (std::isinf(result) && std::isfinite(argument)) FailOverflow();
  if (std::isnan(result) && !std::isnan(argument)) FailOverflow();
  return result;
}

// A step whose operands are finite (15-digit argument values and partial results that
// passed this check): any result that is not finite is an overflow.
inline double CheckFinite(double result) {
  if (!std::isfinite(result)) FailOverflow();
  return result;
}

// A non-zero number divided by zero is a failure of its own; 0 / 0 is an invalid operation.
inline double Divide(double numerator, double denominator) {
  if (denominator == 0 && !std::isnan(numerator)) {
    if (numerator == 0) FailOverflow();
    FailOther();
  }
  return numerator / denominator;
}

}  // namespace vandrelcalc
