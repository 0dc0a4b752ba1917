// Stopping long work: a bulk evaluation, its parallel form and a formula set's
// recalculation end at the host's flag or limit, with what they finished in place.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/formula_set.hpp"
#include "vandrelcalc/stop.hpp"

namespace vandrelcalc {
namespace {

constexpr const char* SMOOTH = "sin(x)*exp(-x/10)+x^2/3";  // goes over blocks

std::vector<double> Ramp(std::size_t count) {
  std::vector<double> values(count);
  for (std::size_t i = 0; i < count; ++i) values[i] = static_cast<double>(i) / 8;
  return values;
}

// The bulk forms, each over variable x with the same values.
enum class Form { OneVariable, Columns, Parallel, ColumnsParallel };
const Form FORMS[] = {Form::OneVariable, Form::Columns, Form::Parallel, Form::ColumnsParallel};

void RunForm(Form form, PreparedExpression& prepared, const std::vector<double>& values,
         std::vector<double>& results, std::vector<bool>& errors_out, StopOptions stop) {
  std::unique_ptr<bool[]> errors(new bool[values.size()]());
  const std::span<bool> flags{errors.get(), values.size()};
  const auto copy_errors = [&] { errors_out.assign(flags.begin(), flags.end()); };
  try {
    switch (form) {
      case Form::OneVariable:
        prepared.EvaluateMany("x", values, results, flags, stop);
        break;
      case Form::Columns:
      case Form::ColumnsParallel: {
        const PreparedExpression::Column columns[] = {{"x", values}, {"k", std::span{&values[0], 1}}};
        if (form == Form::Columns) {
          prepared.EvaluateMany(columns, results, flags, stop);
        } else {
          prepared.EvaluateMany(columns, results, flags, ParallelOptions{4}, stop);
        }
        break;
      }
      case Form::Parallel:
        prepared.EvaluateMany("x", values, results, flags, ParallelOptions{4}, stop);
        break;
    }
  } catch (...) {
    copy_errors();
    throw;
  }
  copy_errors();
}

// Runs a stopped call and checks what every stop leaves: the kind, the count, the points
// after it not evaluated, the instance as after the last point evaluated.
EvaluationCancelled RunStopped(Form form, Evaluator& calc, PreparedExpression& prepared,
                               const std::vector<double>& values, std::vector<double>& results,
                               StopOptions stop) {
  std::vector<bool> errors;
  try {
    RunForm(form, prepared, values, results, errors, stop);
  } catch (const EvaluationCancelled& stopped) {
    EXPECT_EQ(stopped.kind(), FailureKind::Cancelled);
    EXPECT_EQ(stopped.points(), values.size());
    const std::size_t done = stopped.points_done();
    EXPECT_LT(done, values.size());
    for (std::size_t i = done; i < values.size(); ++i) {
      EXPECT_TRUE(std::isnan(results[i]) && errors[i]) << "point " << i << " of " << done;
      if (!std::isnan(results[i])) break;
    }
    if (done > 0) {
      EXPECT_EQ(calc.VariableNumber("x"), values[done - 1]);
      EXPECT_EQ(calc.NumericalResult(), results[done - 1]);
    }
    return stopped;
  }
  ADD_FAILURE() << "not stopped";
  return EvaluationCancelled(0, 0, false, "");
}

TEST(Stop, TheLimitEndsEveryFormAfterItsPoints) {
  const std::vector<double> values = Ramp(6000);
  Evaluator reference;
  std::vector<double> expected(values.size());
  reference.Prepare(SMOOTH).EvaluateMany("x", values, expected);
  for (const Form form : FORMS) {
    for (const std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{1234},
                                    std::size_t{5999}}) {
      SCOPED_TRACE(testing::Message() << "form " << static_cast<int>(form) << ", limit " << limit);
      Evaluator calc;
      calc.SetVariable("x", 42);
      PreparedExpression prepared = calc.Prepare(SMOOTH);
      std::vector<double> results(values.size());
      const EvaluationCancelled stopped =
          RunStopped(form, calc, prepared, values, results, {nullptr, limit});
      EXPECT_EQ(stopped.points_done(), limit);
      EXPECT_TRUE(stopped.limit_reached());
      for (std::size_t i = 0; i < limit; ++i) ASSERT_EQ(results[i], expected[i]) << i;
      if (limit == 0) {
        EXPECT_EQ(calc.VariableNumber("x"), 42);
      }
    }
    // A limit the call does not reach changes nothing.
    Evaluator calc;
    PreparedExpression prepared = calc.Prepare(SMOOTH);
    std::vector<double> results(values.size());
    std::vector<bool> errors;
    RunForm(form, prepared, values, results, errors, {nullptr, values.size()});
    EXPECT_EQ(results, expected);
  }
}

TEST(Stop, AFlagSetDuringAPointStopsAfterIt) {
  // A host function sets the flag at one point: the points one by one stop right after it.
  CancelFlag flag;
  const std::vector<double> values = Ramp(5000);
  const double at = values[700];
  for (const Form form : FORMS) {
    SCOPED_TRACE(static_cast<int>(form));
    flag.Reset();
    Evaluator calc;
    calc.DefineFunction("mark", 1, 1, [&](std::span<const double> x) {
      if (x[0] == at) flag.Cancel();
      return HostResult::Of(x[0]);
    });
    PreparedExpression prepared = calc.Prepare("mark(x) + 1");
    std::vector<double> results(values.size());
    const EvaluationCancelled stopped =
        RunStopped(form, calc, prepared, values, results, {&flag, StopOptions::NO_LIMIT});
    EXPECT_EQ(stopped.points_done(), 701u);
    EXPECT_FALSE(stopped.limit_reached());
    EXPECT_EQ(results[700], at + 1);
  }
}

TEST(Stop, AFlagSetFromAnErrorBoxStopsAfterItsPoint) {
  // The points go over blocks (over threads too); the box of a flagged point sets the flag,
  // and no later point, nor the box of the next flagged one, follows it.
  class Cancelling final : public ErrorDisplay {
   public:
    explicit Cancelling(CancelFlag& flag) : flag_(flag) {}
    void ShowError(std::u16string_view, std::u16string_view) override {
      ++shown;
      flag_.Cancel();
    }
    int shown = 0;

   private:
    CancelFlag& flag_;
  };
  std::vector<double> values(5000, 2);
  values[3000] = 0;
  values[4000] = 0;
  for (const Form form : FORMS) {
    SCOPED_TRACE(static_cast<int>(form));
    CancelFlag flag;
    Cancelling display(flag);
    Evaluator calc;
    calc.SetErrorDisplay(&display);
    PreparedExpression prepared = calc.Prepare("1/x");
    std::vector<double> results(values.size());
    const EvaluationCancelled stopped =
        RunStopped(form, calc, prepared, values, results, {&flag});
    EXPECT_EQ(stopped.points_done(), 3001u);
    EXPECT_EQ(display.shown, 1);
    EXPECT_EQ(results[2999], 0.5);
  }
}

TEST(Stop, AFlagSetBeforeTheCallEvaluatesNoPoint) {
  CancelFlag flag;
  flag.Cancel();
  for (const Form form : FORMS) {
    Evaluator calc;
    calc.SetVariable("x", 42);
    PreparedExpression prepared = calc.Prepare(SMOOTH);
    const std::vector<double> values = Ramp(3000);
    std::vector<double> results(values.size());
    EXPECT_EQ(RunStopped(form, calc, prepared, values, results, {&flag}).points_done(), 0u);
    EXPECT_EQ(calc.VariableNumber("x"), 42);
  }
}

TEST(Stop, AnotherThreadStopsALongBulkEvaluation) {
  // Long enough that the flag comes while the points run, in every build.
  const std::vector<double> values = Ramp(4'000'000);
  for (const Form form : FORMS) {
    SCOPED_TRACE(static_cast<int>(form));
    CancelFlag flag;
    Evaluator calc;
    PreparedExpression prepared = calc.Prepare(SMOOTH);
    std::vector<double> results(values.size());
    std::thread canceller([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      flag.Cancel();
    });
    const EvaluationCancelled stopped =
        RunStopped(form, calc, prepared, values, results, {&flag});
    canceller.join();
    const std::size_t done = stopped.points_done();
    if (done > 0) {
      Evaluator reference;
      reference.SetVariable("x", values[done - 1]);
      EXPECT_EQ(results[done - 1], reference.Prepare(SMOOTH).EvaluateNumber());
    }
    // The instance goes on: the next call with the flag reset finishes.
    flag.Reset();
    std::vector<bool> errors;
    const std::vector<double> few = Ramp(3000);
    std::vector<double> some(few.size());
    RunForm(form, prepared, few, some, errors, {&flag});
    EXPECT_EQ(calc.VariableNumber("x"), few.back());
  }
}

// f1 = x + 1, f2 = f1 + 1, ... : a chain, recalculated in its order.
void DefineChain(FormulaSet& set, int length) {
  set.Define("f1", "x + 1");
  for (int i = 2; i <= length; ++i) {
    set.Define("f" + std::to_string(i), "f" + std::to_string(i - 1) + " + 1");
  }
}

TEST(StopFormulas, ALimitLeavesTheRestStaleUntilRecalculated) {
  Evaluator calc;
  FormulaSet set(calc);
  DefineChain(set, 6);
  set.SetRecalculationLimit(2);
  try {
    set.SetInput("x", 10);
    ADD_FAILURE() << "not stopped";
  } catch (const EvaluationCancelled& stopped) {
    EXPECT_EQ(stopped.kind(), FailureKind::Cancelled);
    EXPECT_TRUE(stopped.limit_reached());
    EXPECT_EQ(stopped.points_done(), 2u);
    EXPECT_EQ(stopped.points(), 6u);
  }
  EXPECT_EQ(calc.VariableNumber("x"), 10);  // the change itself is made
  EXPECT_EQ(set.ValueOf("f2")->numerical, 12);
  EXPECT_EQ(set.Stale(), (std::vector<std::string>{"f3", "f4", "f5", "f6"}));
  // No stale value reads as current: not through the set, not in an expression.
  EXPECT_TRUE(set.ValueOf("f6")->failed());
  EXPECT_TRUE(set.ValueOf("f6")->diagnostic.empty());
  EXPECT_EQ(calc.Evaluate("f6 * 0"), "Error");
  EXPECT_EQ(calc.ErrorNumber(), 6);

  set.SetRecalculationLimit(StopOptions::NO_LIMIT);
  EXPECT_EQ(set.Recalculate(), 4u);
  EXPECT_TRUE(set.Stale().empty());
  EXPECT_EQ(set.ValueOf("f6")->result, "16");
  EXPECT_EQ(set.Recalculate(), 0u);
}

TEST(StopFormulas, AnyChangeTakesTheStaleFormulasAlong) {
  Evaluator calc;
  FormulaSet set(calc);
  DefineChain(set, 5);
  set.SetRecalculationLimit(1);
  // A change the set did not make stops as quietly as it recalculates.
  calc.SetVariable("x", 1);
  EXPECT_EQ(set.Stale().size(), 4u);
  EXPECT_EQ(calc.Evaluate("x = 2"), "2");
  EXPECT_EQ(calc.ErrorCaptured(), false);
  set.SetRecalculationLimit(StopOptions::NO_LIMIT);
  EXPECT_EQ(set.SetInput("x", 3), 5u);  // each formula once
  EXPECT_EQ(set.ValueOf("f5")->result, "8");
  // A definition stopped is made, its value stale.
  set.SetRecalculationLimit(0);
  EXPECT_THROW(set.Define("g", "f5 * 2"), EvaluationCancelled);
  EXPECT_EQ(set.TextOf("g"), "f5 * 2");
  EXPECT_EQ(set.Stale(), std::vector<std::string>{"g"});
  EXPECT_TRUE(std::isnan(*calc.VariableNumber("g")));
  // A stale formula undefined is stale no more.
  EXPECT_TRUE(set.Undefine("g"));
  EXPECT_TRUE(set.Stale().empty());
}

TEST(StopFormulas, TheFlagStopsBetweenFormulas) {
  Evaluator calc;
  CancelFlag flag;
  calc.DefineFunction("stop", 1, 1, [&](std::span<const double> x) {
    flag.Cancel();
    return HostResult::Of(x[0]);
  });
  FormulaSet set(calc);
  set.Define("a", "x + 1");
  set.Define("b", "stop(a) * 2");
  set.Define("c", "b + 1");
  flag.Reset();
  set.SetCancelFlag(&flag);
  try {
    set.SetInput("x", 4);
    ADD_FAILURE() << "not stopped";
  } catch (const EvaluationCancelled& stopped) {
    EXPECT_FALSE(stopped.limit_reached());
    EXPECT_EQ(stopped.points_done(), 2u);  // a, then b, which set the flag
    EXPECT_EQ(stopped.points(), 3u);
  }
  EXPECT_EQ(set.ValueOf("b")->numerical, 10);
  EXPECT_EQ(set.Stale(), std::vector<std::string>{"c"});
  flag.Reset();
  set.SetCancelFlag(nullptr);
  EXPECT_EQ(set.Recalculate(), 1u);
  EXPECT_EQ(set.ValueOf("c")->numerical, 11);
}

}  // namespace
}  // namespace vandrelcalc
