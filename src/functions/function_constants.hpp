// Constants of the function library: the stored π, the angle-test tolerances and the
// limits of "short" and the factorial.
#pragma once

#include <cstdint>
#include <numbers>

#include "base/bit_cast.hpp"

namespace vandrelcalc {

// The double nearest to 3.14159265358979, slightly below π: the π of "pi", "angtorad",
// "radtoang", of "arcsin" and "arccos" at their ends, and of the angle tests.
inline constexpr double PI_VALUE = BitCast<double>(std::uint64_t{0x400921FB54442D11});
// One turn for the pole tests: exactly twice PI_VALUE (the double nearest to 6.28318530717958).
inline constexpr double TWO_PI_VALUE = 2 * PI_VALUE;
// The full-precision quarter turn 2 · arctangent(1), not PI_VALUE / 2: the range offset of
// "arccot".
inline constexpr double QUARTER_TURN = std::numbers::pi / 2;

// An angle counts as a multiple of π/2 when its quotient by PI_VALUE / 2 lies closer than
// this to a whole number (about 1.5708E-07 in the angle itself).
inline constexpr double ZERO_TEST_TOLERANCE = 1E-07;
// How far past a pole's place in its turn (a quarter for the tangent, a half for the
// cotangent) an angle may lie and still count as that pole.
inline constexpr double POLE_TEST_TOLERANCE = 1E-06;
inline constexpr double TANGENT_POLE_PLACE = 0.25;
inline constexpr double COTANGENT_POLE_PLACE = 0.5;

inline constexpr double DEGREES_PER_HALF_TURN = 180;

// "short": decimals kept with one argument, and the most decimals a second argument asks.
inline constexpr double SHORT_DEFAULT_DECIMALS = 5;
inline constexpr double SHORT_MOST_DECIMALS = 20;

// 171! is beyond the double range.
inline constexpr int LARGEST_FACTORIAL_ARGUMENT = 170;

}  // namespace vandrelcalc
