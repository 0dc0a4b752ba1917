// ApplyFunction's dispatch: scalar functions take one argument, list functions read
// ArgList, aliases do nothing, and failures leave the value as it came in.
#include "function_test_support.hpp"

namespace vandrelcalc::testing {
namespace {

using F = FunctionId;

TEST(DispatchTest, ScalarFunctionRefusesSeveralArguments) {
  const Outcome sin = Apply(F::Sin, {1, 2});
  EXPECT_EQ(sin.error, ERR_BAD_ARGUMENT);
  EXPECT_EQ(sin.value, 2);
  const Outcome fac = Apply(F::Fac, {3, 4});
  EXPECT_EQ(fac.error, ERR_BAD_ARGUMENT);
  EXPECT_EQ(fac.value, 4);
  // Nothing is drawn either.
  EvaluatorState state;
  EXPECT_EQ(ApplyTo(state, F::Rnd, {1, 1}).error, ERR_BAD_ARGUMENT);
  EXPECT_FALSE(state.Random.Drawn);
}

// The grammar hands the value separately from ArgList: a function name without its group
// works on whatever value the level has, with the list completed before.
TEST(DispatchTest, ScalarWorksOnValueListOnArgList) {
  EvaluatorState state;
  state.Args.SetMany() = {16};
  double value = 9;
  ApplyFunction(F::Sqr, state.Args, state.Random, state.Errors, value);
  EXPECT_EQ(value, 3);
  value = 9;
  ApplyFunction(F::Sum, state.Args, state.Random, state.Errors, value);
  EXPECT_EQ(value, 16);
  EXPECT_FALSE(state.Errors.ErrorCaptured);
}

TEST(DispatchTest, NoCompletedListIsAFailure) {
  for (const FunctionId id : {F::Sin, F::Sum, F::Short, F::Rnd}) {
    EvaluatorState state;
    double value = 0.5;
    ApplyFunction(id, state.Args, state.Random, state.Errors, value);
    EXPECT_TRUE(state.Errors.ErrorCaptured);
    EXPECT_EQ(state.Errors.ErrorNumber, ERR_UNKNOWN);
    EXPECT_EQ(value, 0.5);
  }
}

TEST(DispatchTest, AliasDoesNothing) {
  for (const FunctionId id : {F::Sqrt, F::Log, F::Permutation, F::Rtoa}) {
    EvaluatorState state;  // not even a completed list is needed
    double value = 4;
    ApplyFunction(id, state.Args, state.Random, state.Errors, value);
    EXPECT_EQ(value, 4);
    EXPECT_FALSE(state.Errors.ErrorCaptured);
    EXPECT_EQ(ApplyTo(state, id, {9}).value, 9);
    EXPECT_FALSE(state.Errors.ErrorCaptured);
  }
}

TEST(DispatchTest, FailureLeavesValueAsItCameIn) {
  EvaluatorState state;
  state.Args.SetMany() = {1E+308, 1E+308};
  double value = 42;  // not the list's value: the failure must not touch it
  ApplyFunction(F::Sum, state.Args, state.Random, state.Errors, value);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(state.Errors.ErrorNumber, ERR_OVERFLOW);
}

// A domain error reported before a failure is kept; the failure's number comes last.
TEST(DispatchTest, DomainErrorThenFailureReportsBoth) {
  EvaluatorState state;
  const Outcome outcome = ApplyTo(state, F::Perm, {171, 2, 3});
  EXPECT_EQ(outcome.error, ERR_OVERFLOW);
  EXPECT_EQ(outcome.value, 3);
}

}  // namespace
}  // namespace vandrelcalc::testing
