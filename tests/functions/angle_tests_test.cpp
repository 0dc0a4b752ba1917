// The zero and pole tests on angles as their texts read back.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>

#include "base/failure.hpp"
#include "functions/angle_tests.hpp"
#include "base/limits.hpp"
#include "base/number_text.hpp"
#include "functions/function_constants.hpp"
#include "functions/scalar_functions.hpp"

namespace vandrelcalc {
namespace {

constexpr double HALF_PI_TEXT = 1.5707963267949;  // PI_VALUE / 2 through its text
// The zero tests accept about 1.5708E-07 around a multiple of π/2.
constexpr double JUST_INSIDE = 1.5E-07;
constexpr double JUST_OUTSIDE = 1.6E-07;

struct AngleCase {
  const char* label;
  double angle;
  bool multiple_of_pi;
  bool odd_multiple_of_half_pi;
  bool positive_tangent_pole;
  bool positive_cotangent_pole;
};

std::ostream& operator<<(std::ostream& out, const AngleCase& c) { return out << c.label; }

// The outcome of a zero test that must not fail.
bool Holds(Checked<bool> outcome) {
  EXPECT_FALSE(outcome.Failed());
  return !outcome.Failed() && outcome.Value();
}

class AngleTest : public ::testing::TestWithParam<AngleCase> {};

TEST_P(AngleTest, Classifies) {
  const AngleCase& c = GetParam();
  EXPECT_EQ(Holds(IsMultipleOfPi(c.angle)), c.multiple_of_pi);
  EXPECT_EQ(Holds(IsOddMultipleOfHalfPi(c.angle)), c.odd_multiple_of_half_pi);
  EXPECT_EQ(IsPositiveTangentPole(c.angle), c.positive_tangent_pole);
  EXPECT_EQ(IsPositiveCotangentPole(c.angle), c.positive_cotangent_pole);
}

INSTANTIATE_TEST_SUITE_P(
    ZeroAndPoleTests, AngleTest,
    ::testing::Values(
        AngleCase{"Zero", 0, true, false, true, true},
        AngleCase{"HalfPi", HALF_PI_TEXT, false, true, true, true},
        AngleCase{"MinusHalfPi", -HALF_PI_TEXT, false, true, false, false},
        AngleCase{"Pi", 3.14159265358979, true, false, false, false},
        AngleCase{"MinusPi", -3.14159265358979, true, false, false, false},
        AngleCase{"ThreeHalfPi", 4.71238898038469, false, true, false, false},
        AngleCase{"FiveHalfPiNextTurn", 7.85398163397448, false, true, true, true},
        AngleCase{"HalfPiJustInside", HALF_PI_TEXT + JUST_INSIDE, false, true, true, true},
        AngleCase{"HalfPiJustOutside", HALF_PI_TEXT + JUST_OUTSIDE, false, false, true, true},
        AngleCase{"PiJustInside", 3.14159265358979 - JUST_INSIDE, true, false, false, true},
        AngleCase{"PiJustOutside", 3.14159265358979 + JUST_OUTSIDE, false, false, false, false},
        AngleCase{"One", 1, false, false, true, true},
        AngleCase{"MinusOne", -1, false, false, false, false},
        // Past a quarter turn (within the tolerance) still counts for the tangent pole.
        AngleCase{"PastQuarterTurn", 0.25 * TWO_PI_VALUE + 0.5E-06 * TWO_PI_VALUE, false, false,
                  true, true},
        AngleCase{"WellPastQuarterTurn", 0.25 * TWO_PI_VALUE + 2E-06 * TWO_PI_VALUE, false, false,
                  false, true},
        AngleCase{"TenBillion", 1E+10, false, false, false, false}),
    [](const ::testing::TestParamInfo<AngleCase>& info) { return std::string(info.param.label); });

// The whole number of the zero test is converted to 32 bits.
TEST(AngleTestLimits, WholeNumberBeyond32BitsOverflows) {
  const double largest_fit = 2147483647 * (PI_VALUE / 2);
  EXPECT_TRUE(Holds(IsOddMultipleOfHalfPi(largest_fit)));
  const double first_beyond = 2147483648.0 * (PI_VALUE / 2);
  EXPECT_EQ(IsMultipleOfPi(first_beyond).Why(), Failure::Overflow);
  EXPECT_EQ(IsOddMultipleOfHalfPi(1E+16).Why(), Failure::Overflow);
}

}  // namespace
}  // namespace vandrelcalc

namespace vandrelcalc {
namespace {

// The circular functions take the angle tests only for angles near a multiple of π/2; the
// outcome is the one the tests on every angle give, down to the bit.
TEST(AngleTestShortcut, CircularFunctionsEqualTheTestsOnEveryAngle) {
  const auto reference = [](double x, int which) -> Checked<double> {
    const double angle = RoundTo15Digits(x);
    const Checked<bool> even = IsMultipleOfPi(angle);
    const Checked<bool> odd = IsOddMultipleOfHalfPi(angle);
    if (even.Failed()) return even.Why();  // the two fail alike
    switch (which) {
      case 0:
        return even.Value() ? 0.0 : std::sin(x);
      case 1:
        return odd.Value() ? 0.0 : std::cos(x);
      default:
        if (odd.Value()) return IsPositiveTangentPole(angle) ? 1.0 : -1.0;
        if (even.Value()) return 0.0;
        return std::tan(x);
    }
  };
  const auto actual = [](double x, int which) -> Checked<double> {
    switch (which) {
      case 0:
        return scalar::Sin(x);
      case 1:
        return scalar::Cos(x);
      default: {
        const Checked<double> t = scalar::Tan(x);
        if (t.Failed()) return t;
        return std::fabs(t.Value()) == LARGEST_VALUE ? std::copysign(1.0, t.Value()) : t.Value();
      }
    }
  };
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> unit(-1, 1);
  int mismatches = 0;
  for (int i = 0; i < 300000 && mismatches < 10; ++i) {
    // Angles at every distance from a multiple of π/2: inside and around the tolerance,
    // and anywhere; small and large multiples.
    const double k = std::floor(unit(random) * (i % 3 == 0 ? 1e9 : 40));
    const double offset = unit(random) * std::pow(10.0, -(i % 17));
    const double x = k * (PI_VALUE / 2) + offset;
    for (int which = 0; which < 3; ++which) {
      const Checked<double> expected = reference(x, which);
      const Checked<double> got = actual(x, which);
      if (expected.Why() != got.Why() ||
          (!expected.Failed() && std::bit_cast<std::uint64_t>(expected.Value()) !=
                                     std::bit_cast<std::uint64_t>(got.Value()))) {
        ADD_FAILURE() << "function " << which << " at " << x;
        ++mismatches;
      }
    }
  }
}

}  // namespace
}  // namespace vandrelcalc
