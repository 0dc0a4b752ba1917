// "rnd": the instance's own Mersenne Twister and how the argument steers it.
#include <random>

#include "function_test_support.hpp"

namespace vandrelcalc::testing {
namespace {

using F = FunctionId;

double Rnd(EvaluatorState& state, double argument) {
  const Outcome outcome = ApplyTo(state, F::Rnd, {argument});
  EXPECT_EQ(outcome.error, NO_ERROR);
  return outcome.value;
}

TEST(RandomTest, DrawsFromUnseededMersenneTwister) {
  EvaluatorState state;
  std::mt19937_64 reference;  // default-constructed, as every instance's generator
  for (int i = 0; i < 5; ++i) {
    const double expected = static_cast<double>(reference() >> 11) * 0x1p-53;
    EXPECT_EQ(Rnd(state, 1), expected);
  }
}

TEST(RandomTest, NumbersLieInUnitIntervalAndVary) {
  EvaluatorState state;
  double previous = -1;
  for (int i = 0; i < 1000; ++i) {
    const double r = Rnd(state, 1);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 1);
    EXPECT_NE(r, previous);
    previous = r;
  }
}

TEST(RandomTest, InstancesArePrivate) {
  EvaluatorState first;
  EvaluatorState second;
  const double a = Rnd(first, 1);
  Rnd(first, 1);
  EXPECT_EQ(Rnd(second, 1), a);  // the other instance's draws did not advance this one
}

TEST(RandomTest, ZeroRepeatsTheLastNumber) {
  EvaluatorState state;
  const double first = Rnd(state, 0);  // nothing drawn yet: the first number
  EXPECT_EQ(Rnd(state, 0), first);
  const double next = Rnd(state, 5);
  EXPECT_NE(next, first);
  EXPECT_EQ(Rnd(state, 0), next);
}

TEST(RandomTest, NegativeArgumentRestartsSequence) {
  EvaluatorState state;
  const double start = Rnd(state, -3);
  const double after = Rnd(state, 1);
  Rnd(state, 1);
  EXPECT_EQ(Rnd(state, -3), start);
  EXPECT_EQ(Rnd(state, 1), after);
  EXPECT_NE(Rnd(state, -4), start);

  EvaluatorState other;
  EXPECT_EQ(Rnd(other, -3), start);
}

}  // namespace
}  // namespace vandrelcalc::testing
