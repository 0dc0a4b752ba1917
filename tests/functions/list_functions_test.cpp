// List, statistics and combinatorial functions and "short" through ApplyFunction.
#include <limits>

#include "function_test_support.hpp"

namespace vandrelcalc::testing {
namespace {

using F = FunctionId;
// Needs more digits than the 15 its text keeps, so it reads back as 0.333333333333333, a different
// double. The rows using it show whether a function took the argument itself or its text.
constexpr double THIRD = 1.0 / 3;
// Stands for an argument whose text does not read back as a number. Such rows end in ERR_UNKNOWN,
// unlike finite arguments whose result grows too large, which end in ERR_OVERFLOW.
constexpr double INF = std::numeric_limits<double>::infinity();
// Another value whose text does not read back. It is never the last argument in these rows, so the
// value left after the failure is an ordinary number that can be compared.
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// The suites below are bound to this fixture by its name, so a new group of rows needs only
// another instantiation and no new test body.
class ListFunctionTest : public ::testing::TestWithParam<FunctionCase> {};

// Each row runs on a fresh state, with the last argument as the incoming value. A row whose
// function fails therefore expects that last argument in its result column: SumOfInfinityFails has
// {INF, 1} and expects "1".
TEST_P(ListFunctionTest, GivesResultAndError) { ExpectCase(GetParam()); }

// For {1, 2, 3, 4} the mean is 2.5 and the squared deviations 2.25, 0.25, 0.25 and 2.25 add up to
// 5; for {2, 4} they add up to 2, where dividing by n would give 1. MeanOverflows fails in the
// sum, 2E+308, although the mean itself would fit a double. In CovOverflows the mean is 0 and the
// squares are too large. MaxOfNegatives and MinOfThree guard the starting value: a search that
// began at 0 instead of an item would answer 0 in both.
INSTANTIATE_TEST_SUITE_P(
    Statistics, ListFunctionTest,
    ::testing::Values(
        FunctionCase{"SumOfThree", F::Sum, {1, 2, 3}, "6", NO_ERROR, Match::Exact},
        // Each argument passes through its 15-digit text.
        FunctionCase{"SumOfThirds", F::Sum, {THIRD, THIRD, THIRD}, "0.999999999999999", NO_ERROR},
        FunctionCase{"SumOfOneThird", F::Sum, {THIRD}, "0.333333333333333", NO_ERROR, Match::Exact},
        FunctionCase{"SumOverflows", F::Sum, {1E+308, 1E+308}, "1E+308", ERR_OVERFLOW},
        FunctionCase{"SumOfInfinityFails", F::Sum, {INF, 1}, "1", ERR_UNKNOWN},
        FunctionCase{"ProdOfThree", F::Prod, {2, 3, 4}, "24", NO_ERROR, Match::Exact},
        FunctionCase{"ProdOverflows", F::Prod, {1E+200, 1E+200, 2}, "2", ERR_OVERFLOW},
        FunctionCase{"MeanOfFour", F::Mean, {1, 2, 3, 4}, "2.5", NO_ERROR, Match::Exact},
        FunctionCase{"MeanOverflows", F::Mean, {1E+308, 1E+308}, "1E+308", ERR_OVERFLOW},
        // The sum of squared deviations (neither /n nor /(n-1)) and its root.
        FunctionCase{"CovOfFour", F::Cov, {1, 2, 3, 4}, "5", NO_ERROR, Match::Exact},
        FunctionCase{"CovOfOne", F::Cov, {7}, "0", NO_ERROR, Match::Exact},
        FunctionCase{"CovOfTwo", F::Cov, {2, 4}, "2", NO_ERROR, Match::Exact},
        FunctionCase{"CovOverflows", F::Cov, {1E+308, -1E+308}, "-1E+308", ERR_OVERFLOW},
        FunctionCase{"StdOfFour", F::Std, {1, 2, 3, 4}, "2.23606797749979", NO_ERROR},
        FunctionCase{"StdOfOne", F::Std, {7}, "0", NO_ERROR, Match::Exact},
        FunctionCase{"MaxKeepsFirstLargest", F::Max, {3, 7, 7, 2}, "7", NO_ERROR, Match::Exact},
        FunctionCase{"MaxOfOne", F::Max, {5}, "5", NO_ERROR, Match::Exact},
        FunctionCase{"MaxOfNegatives", F::Max, {-3, -1, -2}, "-1", NO_ERROR, Match::Exact},
        FunctionCase{
            "MaxReadsTexts", F::Max, {THIRD, 0.2}, "0.333333333333333", NO_ERROR, Match::Exact},
        FunctionCase{"MinOfThree", F::Min, {3, 7, 2}, "2", NO_ERROR, Match::Exact},
        FunctionCase{"MinOfNegatives", F::Min, {-3, -1, -5, 0}, "-5", NO_ERROR, Match::Exact}),
    CaseName);

// Any condition other than 0 picks the second argument. The 0.5 row matters because converting the
// condition to a whole number by truncation would turn it into 0 and pick the third; -1 is what a
// true comparison yields. A wrong number of arguments sets the value to 0 along with the error, so
// IifTwoArguments expects "0" and not its last argument 2, unlike the failures that leave the
// incoming value alone.
INSTANTIATE_TEST_SUITE_P(
    Choice, ListFunctionTest,
    ::testing::Values(
        FunctionCase{"IifTrue", F::Iif, {1, 10, 20}, "10", NO_ERROR, Match::Exact},
        FunctionCase{"IifFraction", F::Iif, {0.5, 10, 20}, "10", NO_ERROR, Match::Exact},
        FunctionCase{"IifTruthValue", F::Iif, {-1, 10, 20}, "10", NO_ERROR, Match::Exact},
        FunctionCase{"IifFalse", F::Iif, {0, 10, 20}, "20", NO_ERROR, Match::Exact},
        FunctionCase{"IifTwoArguments", F::Iif, {1, 2}, "0", ERR_BAD_ARGUMENT, Match::Exact},
        FunctionCase{
            "IifFourArguments", F::Iif, {1, 2, 3, 4}, "0", ERR_BAD_ARGUMENT, Match::Exact}),
    CaseName);

// A missing r counts as n, so perm(5) is 5!/0! = 120 and comb(5) is 5!/(5!*0!) = 1. With r given,
// perm(5, 2) is 120/6 = 20 and comb(5, 2) is 120/(2*6) = 10. An n of 0 is refused even for comb(0,
// 0), though r may be 0. Arguments out of range set the value to 0, whereas an overflow leaves the
// last argument: 171 for {171}, but 1 for {171, 1}.
INSTANTIATE_TEST_SUITE_P(
    Combinatorial, ListFunctionTest,
    ::testing::Values(
        FunctionCase{"PermOfTwo", F::Perm, {5, 2}, "20", NO_ERROR, Match::Exact},
        FunctionCase{"PermOfAll", F::Perm, {5}, "120", NO_ERROR, Match::Exact},
        FunctionCase{"PermOfAllExplicit", F::Perm, {5, 5}, "120", NO_ERROR, Match::Exact},
        FunctionCase{"PermOfZeroNotAllowed", F::Perm, {0}, "0", ERR_BAD_ARGUMENT, Match::Exact},
        FunctionCase{"PermMoreThanThereAre", F::Perm, {5, 6}, "0", ERR_BAD_ARGUMENT, Match::Exact},
        FunctionCase{"PermFraction", F::Perm, {5.5, 2}, "0", ERR_BAD_ARGUMENT, Match::Exact},
        FunctionCase{"PermNegativeR", F::Perm, {5, -1}, "0", ERR_BAD_ARGUMENT, Match::Exact},
        // A wrong count is reported and computed as perm(5, 0).
        FunctionCase{"PermThreeArguments", F::Perm, {5, 2, 9}, "1", ERR_BAD_ARGUMENT, Match::Exact},
        FunctionCase{"PermOverflows", F::Perm, {171}, "171", ERR_OVERFLOW},
        FunctionCase{"CombOfTwo", F::Comb, {5, 2}, "10", NO_ERROR, Match::Exact},
        FunctionCase{"CombOfAll", F::Comb, {5}, "1", NO_ERROR, Match::Exact},
        FunctionCase{"CombOfNone", F::Comb, {5, 0}, "1", NO_ERROR, Match::Exact},
        FunctionCase{"CombZeroOfZero", F::Comb, {0, 0}, "0", ERR_BAD_ARGUMENT, Match::Exact},
        // Quotients of factorials are rounded to the whole number they stand for.
        FunctionCase{"CombIsWholeSmall", F::Comb, {24, 1}, "24", NO_ERROR, Match::Exact},
        FunctionCase{"CombIsWholeLarge", F::Comb, {30, 15}, "155117520", NO_ERROR, Match::Exact},
        FunctionCase{"PermIsWhole", F::Perm, {24, 1}, "24", NO_ERROR, Match::Exact},
        // Through the factorials: 171! overflows although the count is 171.
        FunctionCase{"CombOverflowsThroughFactorial", F::Comb, {171, 1}, "1", ERR_OVERFLOW},
        FunctionCase{
            "CombThreeArguments", F::Comb, {5, 2, 9}, "1", ERR_BAD_ARGUMENT, Match::Exact}),
    CaseName);

// The number is cut as text, not by arithmetic: what stays is as many characters as the point's
// position plus d. For 3.14159 and 2 that is 2 + 2 = 4, "3.14"; for 123.456 and -2 it is 4 - 2 =
// 2, "12". For 0.5 and -2 nothing stays, and for -0.5 only the sign; both count as 0. With -5 the
// length would be negative, which is a failure. Texts without a point, such as 5 or 1E-20, stay
// whole. Three arguments are refused with the incoming value kept, not set to 0 as iif does.
INSTANTIATE_TEST_SUITE_P(
    Short, ListFunctionTest,
    ::testing::Values(
        FunctionCase{"TwoDecimals", F::Short, {3.14159, 2}, "3.14", NO_ERROR, Match::Exact},
        FunctionCase{"NoDecimals", F::Short, {3.7, 0}, "3", NO_ERROR, Match::Exact},
        FunctionCase{"DefaultFiveDecimals", F::Short, {2.0 / 3}, "0.66666", NO_ERROR, Match::Exact},
        FunctionCase{"WholeNumberStays", F::Short, {5}, "5", NO_ERROR, Match::Exact},
        FunctionCase{"TruncatesNotRounds", F::Short, {2.999, 2}, "2.99", NO_ERROR, Match::Exact},
        FunctionCase{"TruncatesTowardZero", F::Short, {-2.999, 2}, "-2.99", NO_ERROR, Match::Exact},
        FunctionCase{"FractionalDecimalsRoundDown",
                     F::Short,
                     {3.14159, 2.9},
                     "3.14",
                     NO_ERROR,
                     Match::Exact},
        FunctionCase{"MoreDecimalsThanText", F::Short, {1.5, 25}, "1.5", NO_ERROR, Match::Exact},
        FunctionCase{"ManyDecimalsCappedAtTwenty",
                     F::Short,
                     {THIRD, 25},
                     "0.333333333333333",
                     NO_ERROR,
                     Match::Exact},
        FunctionCase{"ExponentFormNotCut", F::Short, {1E-20, 3}, "1E-20", NO_ERROR, Match::Exact},
        FunctionCase{"ThreeArguments", F::Short, {1, 2, 3}, "3", ERR_BAD_ARGUMENT, Match::Exact},
        // A negative d is reported and still cuts, into the whole part if it reaches there.
        FunctionCase{"NegativeDecimalsCutWholePart",
                     F::Short,
                     {123.456, -2},
                     "12",
                     ERR_BAD_ARGUMENT,
                     Match::Exact},
        FunctionCase{
            "NegativeDecimalsWholeNumber", F::Short, {5, -1}, "5", ERR_BAD_ARGUMENT, Match::Exact},
        FunctionCase{"CutToNothing", F::Short, {0.5, -2}, "0", ERR_BAD_ARGUMENT, Match::Exact},
        FunctionCase{"CutToLoneSign", F::Short, {-0.5, -2}, "0", ERR_BAD_ARGUMENT, Match::Exact},
        FunctionCase{"CutBeforeTheStartFails", F::Short, {0.5, -5}, "-5", ERR_UNKNOWN},
        FunctionCase{"InfinityFails", F::Short, {INF, 2}, "2", ERR_UNKNOWN}),
    CaseName);

// An argument whose text does not read ends the function wherever it stands, leaving the
// value as it came in (the last argument); one the function never reads changes nothing.
INSTANTIATE_TEST_SUITE_P(
    UnreadableArguments, ListFunctionTest,
    ::testing::Values(
        FunctionCase{"ProdOfNaN", F::Prod, {2, NOT_A_NUMBER, 3}, "3", ERR_UNKNOWN},
        FunctionCase{"MeanOfNaN", F::Mean, {NOT_A_NUMBER, 1}, "1", ERR_UNKNOWN},
        FunctionCase{"StdLastInfinity", F::Std, {1, 2, INF}, "INF", ERR_UNKNOWN},
        FunctionCase{"MaxMiddleInfinity", F::Max, {1, INF, 2}, "2", ERR_UNKNOWN},
        FunctionCase{"MinFirstInfinity", F::Min, {INF, 1}, "1", ERR_UNKNOWN},
        FunctionCase{"IifCondition", F::Iif, {INF, 1, 2}, "2", ERR_UNKNOWN},
        FunctionCase{"IifChosen", F::Iif, {1, INF, 2}, "2", ERR_UNKNOWN},
        FunctionCase{"IifNotChosen", F::Iif, {1, 2, INF}, "2", NO_ERROR, Match::Exact},
        FunctionCase{"IifOtherNotChosen", F::Iif, {0, INF, 3}, "3", NO_ERROR, Match::Exact},
        FunctionCase{"PermN", F::Perm, {INF, 2}, "2", ERR_UNKNOWN},
        FunctionCase{"CombR", F::Comb, {5, INF}, "INF", ERR_UNKNOWN},
        // A third argument is refused and never read: perm(5, 0).
        FunctionCase{"PermThirdNotRead", F::Perm, {5, 1, INF}, "1", ERR_BAD_ARGUMENT, Match::Exact},
        FunctionCase{"ShortDecimals", F::Short, {2.5, INF}, "INF", ERR_UNKNOWN}),
    CaseName);

}  // namespace
}  // namespace vandrelcalc::testing
