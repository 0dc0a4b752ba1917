// Angle tests of the circular functions: whether an angle is taken for a multiple of π
// or an odd multiple of π/2 (the zero tests), and on which side of its turn a pole lies
// (the pole tests).
//
// Each judges the angle as its text form reads back: callers pass RoundTo15Digits(x), so
// an angle computed as PI_VALUE / 2 and one typed as 1.5707963267949 are judged alike.
#pragma once

#include "base/failure.hpp"

namespace vandrelcalc {

// The zero tests: true when angle / (PI_VALUE / 2) lies within ZERO_TEST_TOLERANCE of an
// even (IsMultipleOfPi) or odd (IsOddMultipleOfHalfPi) whole number. A whole number of
// 2^31 or more is an overflow failure, so huge angles fail rather than test.
Checked<bool> IsMultipleOfPi(double angle) noexcept;
Checked<bool> IsOddMultipleOfHalfPi(double angle) noexcept;

// The pole tests: true when the angle's place in its turn, from -0.5 to 0.5, is not
// negative and at most POLE_TEST_TOLERANCE past a quarter (tangent) or a half (cotangent).
bool IsPositiveTangentPole(double angle);
bool IsPositiveCotangentPole(double angle);

}  // namespace vandrelcalc
