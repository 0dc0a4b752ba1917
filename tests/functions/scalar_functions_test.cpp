// Scalar functions through ApplyFunction, one table per group, with their domain errors
// and failures.
#include <cmath>
#include <limits>

#include "api/entry.hpp"
#include "function_test_support.hpp"
#include "functions/function_constants.hpp"

namespace vandrelcalc::testing {
namespace {

using F = FunctionId;
// Halving a double is exact, so the multiples of this in the tables sit on the component's own pi,
// not on the full-precision quarter turn.
constexpr double HALF_PI_VALUE = PI_VALUE / 2;
constexpr double INF = std::numeric_limits<double>::infinity();
// The text form of LARGEST_VALUE, the result at a pole.
constexpr const char* LARGEST_TEXT = "1.79769313486231E+308";
constexpr const char* MINUS_LARGEST_TEXT = "-1.79769313486231E+308";

// The six tables below bind to this one fixture, so the single TEST_P body runs for each of their
// rows. Row names must be distinct within a table, as gtest builds the test names from them.
class ScalarFunctionTest : public ::testing::TestWithParam<FunctionCase> {};

TEST_P(ScalarFunctionTest, GivesResultAndError) { ExpectCase(GetParam()); }

// Near a zero or pole the result snaps: 1.5707963267949, a quarter turn typed to 14 digits, still
// has cosine 0. The sign at a pole follows the numerator: tan is positive at 1/2 and 5/2 of
// PI_VALUE, where the sine is 1, and negative at -1/2 and 3/2, where it is -1. Sec does not snap:
// 1 / 618986325617924 is about 1.6E-15, the cosine left because PI_VALUE falls short of pi. Csc of
// 1E-310 would be 1E+310, past the largest double.
INSTANTIATE_TEST_SUITE_P(
    Circular, ScalarFunctionTest,
    ::testing::Values(
        FunctionCase{"SinOne", F::Sin, {1}, "0.841470984807897", NO_ERROR},
        FunctionCase{"SinPiIsExactZero", F::Sin, {PI_VALUE}, "0", NO_ERROR, Match::Exact},
        FunctionCase{"SinMinusTwoPi", F::Sin, {-2 * PI_VALUE}, "0", NO_ERROR, Match::Exact},
        FunctionCase{"SinTenBillion", F::Sin, {1E+10}, "-0.487506025087511", NO_ERROR},
        // The zero test's whole number no longer fits 32 bits.
        FunctionCase{"SinHugeOverflows", F::Sin, {1E+16}, "1E+16", ERR_OVERFLOW},
        // The text INF does not read back.
        FunctionCase{"SinOfInfinityFails", F::Sin, {INF}, "INF", ERR_UNKNOWN},
        FunctionCase{"CosHalfPiIsExactZero", F::Cos, {HALF_PI_VALUE}, "0", NO_ERROR, Match::Exact},
        FunctionCase{"CosTypedHalfPi", F::Cos, {1.5707963267949}, "0", NO_ERROR, Match::Exact},
        FunctionCase{"CosPi", F::Cos, {PI_VALUE}, "-1", NO_ERROR, Match::Exact},
        FunctionCase{"CosOne", F::Cos, {1}, "0.54030230586814", NO_ERROR},
        FunctionCase{"TanOne", F::Tan, {1}, "1.5574077246549", NO_ERROR},
        FunctionCase{"TanHalfPi", F::Tan, {HALF_PI_VALUE}, LARGEST_TEXT, NO_ERROR, Match::Exact},
        FunctionCase{
            "TanMinusHalfPi", F::Tan, {-HALF_PI_VALUE}, MINUS_LARGEST_TEXT, NO_ERROR, Match::Exact},
        FunctionCase{"TanThreeHalfPi",
                     F::Tan,
                     {3 * HALF_PI_VALUE},
                     MINUS_LARGEST_TEXT,
                     NO_ERROR,
                     Match::Exact},
        FunctionCase{
            "TanFiveHalfPi", F::Tan, {5 * HALF_PI_VALUE}, LARGEST_TEXT, NO_ERROR, Match::Exact},
        FunctionCase{"TanPi", F::Tan, {PI_VALUE}, "0", NO_ERROR, Match::Exact},
        FunctionCase{"CotOne", F::Cot, {1}, "0.642092615934331", NO_ERROR},
        FunctionCase{"CotZero", F::Cot, {0}, LARGEST_TEXT, NO_ERROR, Match::Exact},
        FunctionCase{"CotPi", F::Cot, {PI_VALUE}, MINUS_LARGEST_TEXT, NO_ERROR, Match::Exact},
        FunctionCase{"CotMinusPi", F::Cot, {-PI_VALUE}, MINUS_LARGEST_TEXT, NO_ERROR, Match::Exact},
        FunctionCase{"CotTwoPi", F::Cot, {2 * PI_VALUE}, LARGEST_TEXT, NO_ERROR, Match::Exact},
        FunctionCase{"CotHalfPi", F::Cot, {HALF_PI_VALUE}, "0", NO_ERROR, Match::Exact},
        FunctionCase{"SecZero", F::Sec, {0}, "1", NO_ERROR, Match::Exact},
        FunctionCase{"SecOne", F::Sec, {1}, "1.85081571768093", NO_ERROR},
        // No tolerance: the cosine of PI_VALUE / 2 is tiny but not 0.
        FunctionCase{"SecHalfPiIsFinite", F::Sec, {HALF_PI_VALUE}, "618986325617924", NO_ERROR},
        FunctionCase{"CscZero", F::Csc, {0}, LARGEST_TEXT, NO_ERROR, Match::Exact},
        FunctionCase{"CscOne", F::Csc, {1}, "1.18839510577812", NO_ERROR},
        FunctionCase{
            "CscOfSubnormalOverflows", F::Csc, {1E-310}, "9.99999999999997E-311", ERR_OVERFLOW}),
    CaseName);

// Arccot runs from 0 to pi, so -1 gives 3/4 pi, 2.356, and not -1/4 pi. For 1E+08, subtracting two
// numbers near 1.57 would keep only about 8 digits of 1E-08. AngToRad depends on its order of
// steps: 1E+308 times pi is 3.1E+308, past the limit of about 1.8E+308, though dividing by 180
// first would fit. RadToAng of 1E+307 is 5.7E+308 and fits in neither order.
INSTANTIATE_TEST_SUITE_P(
    Inverse, ScalarFunctionTest,
    ::testing::Values(
        FunctionCase{"ArcsinHalf", F::Arcsin, {0.5}, "0.523598775598299", NO_ERROR},
        FunctionCase{"ArcsinTinyKeepsDigits", F::Arcsin, {1E-10}, "1E-10", NO_ERROR},
        FunctionCase{"ArcsinMinusOne", F::Arcsin, {-1}, "-1.5707963267949", NO_ERROR},
        FunctionCase{"ArcsinAboveOne", F::Arcsin, {1.5}, "1.5", ERR_BAD_ARGUMENT},
        FunctionCase{"ArcsinBelowMinusOne", F::Arcsin, {-1.5}, "-1.5", ERR_BAD_ARGUMENT},
        FunctionCase{"ArccosHalf", F::Arccos, {0.5}, "1.0471975511966", NO_ERROR},
        FunctionCase{"ArccosOne", F::Arccos, {1}, "0", NO_ERROR, Match::Exact},
        FunctionCase{"ArccosAboveOne", F::Arccos, {1.5}, "1.5", ERR_BAD_ARGUMENT},
        FunctionCase{"ArctanOne", F::Arctan, {1}, "0.785398163397448", NO_ERROR},
        FunctionCase{"ArccotOne", F::Arccot, {1}, "0.785398163397448", NO_ERROR},
        FunctionCase{"ArccotMinusOne", F::Arccot, {-1}, "2.35619449019234", NO_ERROR},
        // Beyond 1 the arctangent of 1/x: no digits lost to cancellation.
        FunctionCase{"ArccotLarge", F::Arccot, {1E+08}, "1E-08", NO_ERROR},
        FunctionCase{"ArccotBeyondOne", F::Arccot, {1.5}, "0.588002603547568", NO_ERROR},
        FunctionCase{"ArcsecTwo", F::Arcsec, {2}, "1.0471975511966", NO_ERROR},
        FunctionCase{"ArcsecOne", F::Arcsec, {1}, "0", NO_ERROR, Match::Exact},
        FunctionCase{"ArcsecMinusOne", F::Arcsec, {-1}, "3.14159265358979", NO_ERROR},
        FunctionCase{"ArcsecInsideUnit", F::Arcsec, {0.5}, "0.5", ERR_BAD_ARGUMENT},
        FunctionCase{"ArcsecZero", F::Arcsec, {0}, "0", ERR_BAD_ARGUMENT},
        // Between 1 and 2 in magnitude, through sqrt((x - 1)(x + 1)): every digit holds.
        FunctionCase{"ArcsecNearOne", F::Arcsec, {1.0000000001}, "1.41421362082045E-05", NO_ERROR},
        FunctionCase{
            "ArcsecNearMinusOne", F::Arcsec, {-1.0000000001}, "3.14157851145358", NO_ERROR},
        FunctionCase{"ArcsecMinusOneAndAHalf", F::Arcsec, {-1.5}, "2.30052398302186", NO_ERROR},
        FunctionCase{"ArccscTwo", F::Arccsc, {2}, "0.523598775598299", NO_ERROR},
        FunctionCase{"ArccscOne", F::Arccsc, {1}, "1.5707963267949", NO_ERROR},
        FunctionCase{"ArccscMinusOne", F::Arccsc, {-1}, "-1.5707963267949", NO_ERROR},
        FunctionCase{"ArccscInsideUnit", F::Arccsc, {-0.5}, "-0.5", ERR_BAD_ARGUMENT},
        FunctionCase{"ArccscNearOne", F::Arccsc, {1.0000000001}, "1.57078218465869", NO_ERROR},
        FunctionCase{"ArccscMinusOneAndAHalf", F::Arccsc, {-1.5}, "-0.729727656226966", NO_ERROR},
        FunctionCase{"AngToRadHalfTurn", F::AngToRad, {180}, "3.14159265358979", NO_ERROR},
        FunctionCase{"AngToRadOne", F::AngToRad, {1}, "0.0174532925199433", NO_ERROR},
        // x · PI_VALUE is formed first and leaves the double range.
        FunctionCase{"AngToRadOverflows", F::AngToRad, {1E+308}, "1E+308", ERR_OVERFLOW},
        FunctionCase{"RadToAngPi", F::RadToAng, {PI_VALUE}, "180", NO_ERROR, Match::Exact},
        FunctionCase{"RadToAngOne", F::RadToAng, {1}, "57.2957795130824", NO_ERROR},
        FunctionCase{"RadToAngOverflows", F::RadToAng, {1E+307}, "1E+307", ERR_OVERFLOW}),
    CaseName);

// The limit lies where the result leaves the double range, not where e^x does: e^710 is 2.2E+308
// and overflows as an Exp row, yet sh(710) is half of that and must come out. For arsh, x +
// sqrt(x² + 1) at -1E+08 would be 0, since 1E+16 + 1 rounds to 1E+16, so the negative side needs a
// form without that cancellation. The error codes are not symmetric: arth gives ERR_UNKNOWN at 1
// but ERR_BAD_ARGUMENT at -1, and arch gives ERR_UNKNOWN at -1 and -2 but ERR_BAD_ARGUMENT at 0.5.
INSTANTIATE_TEST_SUITE_P(
    Hyperbolic, ScalarFunctionTest,
    ::testing::Values(
        FunctionCase{"ShOne", F::Sh, {1}, "1.1752011936438", NO_ERROR},
        FunctionCase{"ShTinyKeepsDigits", F::Sh, {1E-10}, "1E-10", NO_ERROR},
        FunctionCase{"ShLargeButFinite", F::Sh, {710}, "1.11699738308086E+308", NO_ERROR},
        FunctionCase{"ShOverflows", F::Sh, {711}, "711", ERR_OVERFLOW},
        FunctionCase{"ShOverflowsNegative", F::Sh, {-711}, "-711", ERR_OVERFLOW},
        FunctionCase{"ChZero", F::Ch, {0}, "1", NO_ERROR, Match::Exact},
        FunctionCase{"ChLargeButFinite", F::Ch, {-710}, "1.11699738308086E+308", NO_ERROR},
        FunctionCase{"ChOverflows", F::Ch, {-711}, "-711", ERR_OVERFLOW},
        FunctionCase{"ThHalf", F::Th, {0.5}, "0.46211715726001", NO_ERROR},
        FunctionCase{"ThLargeIsOne", F::Th, {800}, "1", NO_ERROR, Match::Exact},
        FunctionCase{"ThLargeNegativeIsMinusOne", F::Th, {-800}, "-1", NO_ERROR, Match::Exact},
        FunctionCase{"ArshOne", F::Arsh, {1}, "0.881373587019543", NO_ERROR},
        FunctionCase{"ArshNegativeKeepsDigits", F::Arsh, {-5E+07}, "-18.4206807439524", NO_ERROR},
        FunctionCase{"ArshHugeNegative", F::Arsh, {-1E+08}, "-19.1138279245123", NO_ERROR},
        FunctionCase{"ArchOne", F::Arch, {1}, "0", NO_ERROR, Match::Exact},
        FunctionCase{"ArchTwo", F::Arch, {2}, "1.31695789692482", NO_ERROR},
        FunctionCase{"ArchInsideUnit", F::Arch, {0.5}, "0.5", ERR_BAD_ARGUMENT},
        FunctionCase{"ArchMinusOneFails", F::Arch, {-1}, "-1", ERR_UNKNOWN},
        FunctionCase{"ArchMinusTwoFails", F::Arch, {-2}, "-2", ERR_UNKNOWN},
        FunctionCase{"ArthHalf", F::Arth, {0.5}, "0.549306144334055", NO_ERROR},
        FunctionCase{"ArthTinyKeepsDigits", F::Arth, {-1E-10}, "-1E-10", NO_ERROR},
        FunctionCase{"ArthOneFails", F::Arth, {1}, "1", ERR_UNKNOWN},
        FunctionCase{"ArthMinusOne", F::Arth, {-1}, "-1", ERR_BAD_ARGUMENT},
        FunctionCase{"ArthTwo", F::Arth, {2}, "2", ERR_BAD_ARGUMENT}),
    CaseName);

// Exp fails on one side only: past about 709.78, the logarithm of the largest double, it
// overflows, while a result too small for a double becomes 0 without an error. Lg must hit whole
// powers of ten: ln(1000) / ln(10) in doubles gives 2.9999999999999996, which Int would cut to 2.
// Sqr is the square root, so 4 gives 2.
INSTANTIATE_TEST_SUITE_P(
    LogarithmsAndRoots, ScalarFunctionTest,
    ::testing::Values(
        FunctionCase{"ExpOne", F::Exp, {1}, "2.71828182845905", NO_ERROR},
        FunctionCase{"ExpUnderflowsToZero", F::Exp, {-1000}, "0", NO_ERROR, Match::Exact},
        FunctionCase{"ExpOverflows", F::Exp, {710}, "710", ERR_OVERFLOW},
        FunctionCase{"LnTwo", F::Ln, {2}, "0.693147180559945", NO_ERROR},
        FunctionCase{"LnOne", F::Ln, {1}, "0", NO_ERROR, Match::Exact},
        FunctionCase{"LnZero", F::Ln, {0}, "0", ERR_BAD_ARGUMENT},
        FunctionCase{"LnNegative", F::Ln, {-1}, "-1", ERR_BAD_ARGUMENT},
        FunctionCase{"LgThousandIsExactlyThree", F::Lg, {1000}, "3", NO_ERROR, Match::Exact},
        FunctionCase{"LgSmallPowerOfTen", F::Lg, {1E-05}, "-5", NO_ERROR, Match::Exact},
        FunctionCase{"LgTwo", F::Lg, {2}, "0.301029995663981", NO_ERROR},
        FunctionCase{"LgZero", F::Lg, {0}, "0", ERR_BAD_ARGUMENT},
        FunctionCase{"LgNegative", F::Lg, {-10}, "-10", ERR_BAD_ARGUMENT},
        FunctionCase{"SqrFour", F::Sqr, {4}, "2", NO_ERROR, Match::Exact},
        FunctionCase{"SqrTwo", F::Sqr, {2}, "1.4142135623731", NO_ERROR},
        FunctionCase{"SqrZero", F::Sqr, {0}, "0", NO_ERROR, Match::Exact},
        FunctionCase{"SqrNegative", F::Sqr, {-4}, "-4", ERR_BAD_ARGUMENT}),
    CaseName);

// Int rounds down and Fix cuts toward zero, so they differ only on negative fractions: -2.5 gives
// -3 and -2.7 gives -2. Not first rounds to a whole number, ties going to the even one, and then
// flips the bits, which is -n - 1: 2.5 becomes 2 and gives -3, 3.5 becomes 4 and gives -5. The
// whole number must fit 32 signed bits, so -2147483648 still works and 3E+09 overflows.
INSTANTIATE_TEST_SUITE_P(
    Rounding, ScalarFunctionTest,
    ::testing::Values(
        FunctionCase{"AbsNegative", F::Abs, {-2.5}, "2.5", NO_ERROR, Match::Exact},
        FunctionCase{"SgnNegative", F::Sgn, {-0.1}, "-1", NO_ERROR, Match::Exact},
        FunctionCase{"SgnZero", F::Sgn, {0}, "0", NO_ERROR, Match::Exact},
        FunctionCase{"SgnPositive", F::Sgn, {3}, "1", NO_ERROR, Match::Exact},
        FunctionCase{"IntRoundsDown", F::Int, {-2.5}, "-3", NO_ERROR, Match::Exact},
        FunctionCase{"IntPositive", F::Int, {2.7}, "2", NO_ERROR, Match::Exact},
        FunctionCase{"FixCutsTowardZero", F::Fix, {-2.7}, "-2", NO_ERROR, Match::Exact},
        FunctionCase{"FixPositive", F::Fix, {2.7}, "2", NO_ERROR, Match::Exact},
        FunctionCase{"NotHalfToEvenDown", F::Not, {2.5}, "-3", NO_ERROR, Match::Exact},
        FunctionCase{"NotHalfToEvenUp", F::Not, {3.5}, "-5", NO_ERROR, Match::Exact},
        FunctionCase{"NotZero", F::Not, {0}, "-1", NO_ERROR, Match::Exact},
        FunctionCase{
            "NotSmallestInt32", F::Not, {-2147483648.0}, "2147483647", NO_ERROR, Match::Exact},
        FunctionCase{"NotOutOfRange", F::Not, {3E+09}, "3000000000", ERR_OVERFLOW}),
    CaseName);

// 171! is about 1.2E+309, past the largest double, so 170 is the last argument with a result;
// larger ones overflow. The row for 20 can ask for all 19 digits since 20! is exact in a double,
// being 2^18 times an odd number below 2^53.
INSTANTIATE_TEST_SUITE_P(
    Factorial, ScalarFunctionTest,
    ::testing::Values(
        FunctionCase{"FacZero", F::Fac, {0}, "1", NO_ERROR, Match::Exact},
        FunctionCase{"FacOne", F::Fac, {1}, "1", NO_ERROR, Match::Exact},
        FunctionCase{"FacTwenty", F::Fac, {20}, "2432902008176640000", NO_ERROR, Match::Exact},
        FunctionCase{"FacLargest", F::Fac, {170}, "7.25741561530799E+306", NO_ERROR},
        FunctionCase{"FacOverflows", F::Fac, {171}, "171", ERR_OVERFLOW},
        FunctionCase{"FacBeyond32Bits", F::Fac, {3E+09}, "3000000000", ERR_OVERFLOW},
        FunctionCase{"FacNegative", F::Fac, {-1}, "0", ERR_BAD_ARGUMENT, Match::Exact},
        FunctionCase{"FacFraction", F::Fac, {2.5}, "0", ERR_BAD_ARGUMENT, Match::Exact}),
    CaseName);

// Values whose text form would hide the difference that matters.
TEST(ScalarFunctionExactTest, EndsOfArcsinAndArccos) {
  // The ends must equal the value built from PI_VALUE; the math library's arcsine of 1 is a
  // different double. Both read 1.5707963267949 as text, so only a comparison of values tells them
  // apart.
  EXPECT_EQ(Apply(F::Arcsin, {1}).value, PI_VALUE / 2);
  EXPECT_EQ(Apply(F::Arcsin, {-1}).value, -PI_VALUE / 2);
  EXPECT_EQ(Apply(F::Arccos, {-1}).value, PI_VALUE);
  // Inside the range the full-precision quarter turn, not PI_VALUE / 2.
  EXPECT_EQ(Apply(F::Arccos, {0}).value, 2 * std::atan(1.0));
  EXPECT_EQ(Apply(F::Arccot, {0}).value, 2 * std::atan(1.0));
  // Fails if PI_VALUE ever becomes the full-precision pi: the two constants would then coincide
  // and the checks above could no longer tell them apart.
  EXPECT_NE(Apply(F::Arccos, {0}).value, PI_VALUE / 2);
}

// The text in the tables stops at 15 digits, so a double slightly below the largest one would read
// the same there. Comparing values pins the exact constant and its sign.
TEST(ScalarFunctionExactTest, PolesGiveLargestValueNotInfinity) {
  EXPECT_EQ(Apply(F::Tan, {HALF_PI_VALUE}).value, LARGEST_VALUE);
  EXPECT_EQ(Apply(F::Csc, {0}).value, LARGEST_VALUE);
  EXPECT_EQ(Apply(F::Cot, {PI_VALUE}).value, -LARGEST_VALUE);
}

// A number given to a scalar function must not pass through its 15-digit text: 1.0 / 3 would come
// back as 0.333333333333333, a different double.
TEST(ScalarFunctionExactTest, ScalarArgumentKeepsFullPrecision) {
  EXPECT_EQ(Apply(F::Abs, {1.0 / 3}).value, 1.0 / 3);
  // This is the double just below 3. Rounded to 15 digits it would turn into 3, and Int would give
  // 3 instead of 2.
  EXPECT_EQ(Apply(F::Int, {2.9999999999999996}).value, 2);
}

// The factorials are tabled at compile time; they must be the products a loop forms.
TEST(ScalarFunctionExactTest, FactorialsAreTheAscendingProducts) {
  // Volatile makes each product a real store and load, so it is rounded to a double at every step
  // and the compiler cannot work the loop out in advance.
  volatile double product = 1;  // formed at run time
  for (int i = 1; i <= 170; ++i) {
    // The order matters from 23! on, where the products no longer fit 53 bits and steps begin to
    // round; multiplying in another order can change the last bits.
    product = i * product;
    ASSERT_EQ(Apply(F::Fac, {static_cast<double>(i)}).value, product) << i;
  }
}

}  // namespace
}  // namespace vandrelcalc::testing
