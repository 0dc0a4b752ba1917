// FormulaSet: named formulas as read-only variables, recalculated in dependency order.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/test_support.hpp"
#include "vandrelcalc/formula_set.hpp"

namespace vandrelcalc {
namespace {

// Checks that a FormulaSet keeps its formulas in step with the variables of the Evaluator it is
// attached to. Each formula is published as a variable of that instance; the tests change an input
// through the set or the evaluator, then read the outcome with ValueOf or another evaluation.
// Define and SetInput return how many formulas were recalculated. An instance takes one set at a
// time, and a set that outlives its instance refuses further calls. The helper reports a missing
// value as a test failure and returns -1, so the test can go on without reading an empty optional.
double Number(const FormulaSet& set, const char* name) {
  const std::optional<FormulaSet::Value> value = set.ValueOf(name);
  EXPECT_TRUE(value.has_value()) << name;
  return value ? value->numerical : -1;
}

TEST(FormulaSet, AFormulaFollowsItsInputsHoweverTheyChange) {
  Evaluator calc;
  calc.SetVariable("r", 2);
  FormulaSet set(calc);
  EXPECT_EQ(set.Define("area", "pi*r^2"), 1u);
  EXPECT_EQ(set.ValueOf("AREA")->result, "12.5663706143592");
  EXPECT_DOUBLE_EQ(*calc.VariableNumber("area"), Number(set, "area"));

  EXPECT_EQ(set.SetInput("r", 1), 1u);
  EXPECT_DOUBLE_EQ(Number(set, "area"), 3.14159265358979);
  calc.SetVariable("r", 3);
  EXPECT_EQ(calc.Evaluate("area"), "28.2743338823081");
  EXPECT_EQ(calc.Evaluate("r = 10"), "10");
  // Storing r also recalculated area to about 314, but that must not replace the result of the
  // host's own evaluation.
  EXPECT_EQ(calc.NumericalResult(), 10);  // the host's call's own result
  EXPECT_EQ(calc.Evaluate("area"), "314.159265358979");
  PreparedExpression prepared = calc.Prepare("r = r + 1");
  prepared.EvaluateNumber();
  // The prepared run raised r from 10 to 11, so area is pi*121.
  EXPECT_EQ(set.ValueOf("area")->result, "380.132711084365");
  const double values[] = {1, 2};
  double results[2];
  calc.Prepare("r").EvaluateMany("r", values, results);
  EXPECT_EQ(set.ValueOf("area")->result, "12.5663706143592");  // the value left at the end
  EXPECT_EQ(calc.VarsListUtf8(), "r\t=\t2\r\narea\t=\t12.5663706143592\r\n");
  // Through a bound variable, several columns and the parallel form alike.
  BoundVariable r = calc.Bind("r");
  r.Set(1);
  EXPECT_EQ(set.ValueOf("area")->result, "3.14159265358979");
  const double twos[] = {2};
  const PreparedExpression::Column columns[] = {{"r", values}, {"s", twos}};
  calc.Prepare("r*s").EvaluateMany(columns, results);
  EXPECT_EQ(set.ValueOf("area")->result, "12.5663706143592");
  // Both values are 3, so r ends at 3 whichever row comes last, and area changes from pi*4 to
  // pi*9.
  const double threes[] = {3, 3};
  calc.Prepare("r").EvaluateMany("r", threes, results, {}, ParallelOptions{2});
  EXPECT_EQ(set.ValueOf("area")->result, "28.2743338823081");
}

TEST(FormulaSet, AFormulasValueIsReadOnlyOnEveryPath) {
  Evaluator calc;
  // These two handles predate the formula, so a check made only while preparing or binding would
  // miss them; the refusal has to come when they are used.
  PreparedExpression before = calc.Prepare("area = 5");  // compiled while area was free
  BoundVariable bound_before = calc.Bind("area");  // bound while area was free
  EXPECT_EQ(calc.Evaluate("area = 4"), "4");
  FormulaSet set(calc);
  set.Define("area", "w*h");
  // A TAB joins names and may stand before the "=": the grammar refuses those stores.
  for (const char* text : {"area = 5", "AREA=5", "x = 1, area = x", "area\t= 5", "ar\tea = 5"}) {
    EXPECT_EQ(calc.Evaluate(text), "Error") << text;
    EXPECT_EQ(calc.ErrorNumber(), 7) << text;
    EXPECT_EQ(calc.Prepare(text).EvaluateUtf8(), "Error") << text;
    EXPECT_EQ(calc.ErrorNumber(), 7) << text;
  }
  // The hint keeps the spelling of the text, "Area", though the formula was defined as "area".
  calc.Evaluate("Area = 5");
  EXPECT_EQ(calc.LastDiagnostic().first().hint,
            u"Area is a named formula, read-only; change its inputs or define it again");
  EXPECT_EQ(before.EvaluateUtf8(), "Error");
  EXPECT_EQ(calc.ErrorNumber(), 7);
  EXPECT_THROW(calc.SetVariable("area", 1), CallFailed);
  EXPECT_THROW(bound_before.Set(1), CallFailed);
  const double values[] = {1};
  double results[1];
  // The text "1" does not mention area, so the refusal must come from the column's name.
  EXPECT_THROW(calc.Prepare("1").EvaluateMany("area", values, results), CallFailed);
  // The free name stands first on purpose: checking and creating column by column would leave
  // "fresh" behind.
  const PreparedExpression::Column columns[] = {{"fresh", values}, {"area", values}};
  EXPECT_THROW(calc.Prepare("1").EvaluateMany(columns, results), CallFailed);
  EXPECT_FALSE(calc.VariableNumber("fresh").has_value());  // refused before any is created
  // w and h were never set and read as 0. The earlier plain value 4 has been replaced, and none of
  // the refused values 5 or 1 got in.
  EXPECT_EQ(*calc.VariableNumber("area"), 0);  // w*h, nothing stored by the refusals
  EXPECT_EQ(calc.Evaluate("area + 1"), "1");   // reading it is as any variable's
}

TEST(FormulaSet, ACycleIsRefusedNamingItsMembersAndNothingChanges) {
  struct Row {
    std::vector<std::pair<const char*, const char*>> before;
    const char* name;
    const char* text;
    std::vector<std::string> cycle;
  };
  // The expected list starts and ends with the formula being defined and follows what each one
  // reads. In the third row b would read a, a reads c and c reads b, giving b, a, c, b.
  const Row rows[] = {
      {{}, "a", "a + 1", {"a", "a"}},
      {{{"a", "b + 1"}}, "b", "a * 2", {"b", "a", "b"}},
      {{{"c", "b"}, {"a", "c"}}, "b", "x + a", {"b", "a", "c", "b"}},
      {{{"c", "b"}, {"a", "c"}, {"b", "1"}}, "b", "a", {"b", "a", "c", "b"}},  // a redefinition
  };
  for (const Row& row : rows) {
    Evaluator calc;
    FormulaSet set(calc);
    for (const auto& [name, text] : row.before) set.Define(name, text);
    const std::size_t formulas = set.size();
    try {
      set.Define(row.name, row.text);
      // Adds a failure without returning, so the remaining rows are still checked.
      ADD_FAILURE() << row.text << ": no cycle found";
    } catch (const FormulaCycle& cycle) {
      EXPECT_EQ(cycle.cycle(), row.cycle) << row.text;
      EXPECT_EQ(cycle.kind(), FailureKind::InvalidArgument);
    }
    EXPECT_EQ(set.size(), formulas);
    // True only in the redefinition row, where b was already a formula. It was defined last, hence
    // back() in the check of its text.
    if (set.ValueOf(row.name)) {
      EXPECT_EQ(set.Definitions().back().text, "1");  // the definition before stands
      EXPECT_EQ(Number(set, row.name), 1);
    }
  }
}

TEST(FormulaSet, RefusesWhatIsNoFormula) {
  Evaluator calc;
  FormulaSet set(calc);
  for (const auto& [name, text] : std::vector<std::pair<const char*, const char*>>{
           {"a", "b = 2"}, {"a", "1, c = 2"}, {"sin", "1"}, {"pi", "1"}, {"2x", "1"}, {"", "1"}}) {
    EXPECT_THROW(set.Define(name, text), CallFailed) << name << " := " << text;
  }
  EXPECT_EQ(set.size(), 0u);
  // The first set is still alive here; another is accepted once the earlier one has ended.
  EXPECT_THROW(FormulaSet{calc}, CallFailed);  // one set per instance
}

// Formulas that count their evaluations through a host function.
struct Counted {
  // Must stay declared before set, which is constructed from it; members are destroyed in reverse,
  // so the set ends first.
  Evaluator calc;
  std::map<double, int> calls;
  FormulaSet set{calc};
  Counted() {
    // The first argument is only a label to count under and the second is returned unchanged, so
    // wrapping a formula in tick leaves its value as it was. The lambda holds this, so the object
    // must stay where it was built.
    calc.DefineFunction("tick", 2, 2, [this](std::span<const double> a) {
      ++calls[a[0]];
      return HostResult::Of(a[1]);
    });
  }
};

TEST(FormulaSet, RecalculatesWhatDependsOnceEachInDependencyOrder) {
  Counted f;
  f.set.Define("a", "tick(1, x + 1)");
  f.set.Define("b", "tick(2, a * 2)");
  f.set.Define("c", "tick(3, a + b)");
  f.set.Define("d", "tick(4, c + b + a)");
  f.set.Define("g", "tick(5, y)");
  // Define evaluates too, so its calls are dropped before counting those of SetInput.
  f.calls.clear();
  EXPECT_EQ(f.set.SetInput("x", 4), 4u);
  EXPECT_EQ(f.calls, (std::map<double, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
  // With x = 4, a is 5, b is 10 and c is 15, so d is 30. A stale a, b or c would give another sum.
  EXPECT_EQ(Number(f.set, "d"), 5 + 10 + 15);  // each read values already recalculated
  f.calls.clear();
  EXPECT_EQ(f.set.SetInput("y", 1), 1u);
  EXPECT_EQ(f.calls, (std::map<double, int>{{5, 1}}));
  f.calls.clear();
  EXPECT_EQ(f.set.Define("b", "tick(2, a * 3)"), 3u);  // b, c and d: a is not reached
  EXPECT_EQ(f.calls, (std::map<double, int>{{2, 1}, {3, 1}, {4, 1}}));
  // Now b is 5*3 = 15 and c is 5 + 15 = 20, so d is 20 + 15 + 5.
  EXPECT_EQ(Number(f.set, "d"), 20 + 15 + 5);
  f.calls.clear();
  EXPECT_EQ(f.calc.Evaluate("z = 1"), "1");  // no formula reads z
  EXPECT_TRUE(f.calls.empty());
}

TEST(FormulaSet, AFailedFormulaFailsWhatReadsItUntilItsInputIsMended) {
  Counted f;
  f.calc.SetVariable("x", 0);
  f.set.Define("inv", "1/x");
  f.set.Define("twice", "tick(1, inv * 2)");
  f.set.Define("more", "tick(2, twice + 1)");
  const FormulaSet::Value inv = *f.set.ValueOf("inv");
  EXPECT_TRUE(inv.failed());
  ASSERT_FALSE(inv.diagnostic.empty());
  EXPECT_EQ(inv.diagnostic.first().number, 5);
  EXPECT_EQ(inv.diagnostic.Token(inv.diagnostic.first()), u"/");
  // "more" reads inv only through "twice", yet both name inv, the formula that failed itself, not
  // the nearest failed one.
  for (const char* name : {"twice", "more"}) {
    EXPECT_EQ(f.set.ValueOf(name)->result, "Error") << name;
    EXPECT_EQ(f.set.ValueOf(name)->failed_through, "inv") << name;
  }
  EXPECT_TRUE(f.calls.empty()) << "nothing is evaluated with a stale value";
  EXPECT_EQ(f.calc.Evaluate("inv"), "Error");  // its variable reads as no number
  // All three recover in one pass: inv is 0.25, twice is 0.5 and more is 1.5.
  EXPECT_EQ(f.set.SetInput("x", 4), 3u);
  EXPECT_EQ(Number(f.set, "more"), 1.5);
  EXPECT_TRUE(f.set.ValueOf("twice")->failed_through.empty());
}

TEST(FormulaSet, RecalculationLeavesTheHostsOutcomeAndShowsNoBox) {
  struct Box : ErrorDisplay {
    int shown = 0;
    void ShowError(std::u16string_view, std::u16string_view) override { ++shown; }
  } box;
  Evaluator calc;
  calc.SetErrorDisplay(&box);
  FormulaSet set(calc);
  set.Define("inv", "1/x");
  EXPECT_EQ(box.shown, 0);
  // An error of the host's own gives the later checks a box count and an error number that
  // recalculation must not disturb.
  EXPECT_EQ(calc.Evaluate("2*(3"), "Error");
  EXPECT_EQ(box.shown, 1);
  // Recalculating inv divides by zero, error 5, but the host must still see error 1 and no second
  // box.
  calc.SetVariable("x", 0);
  EXPECT_EQ(box.shown, 1);
  EXPECT_EQ(calc.ErrorNumber(), 1);
  EXPECT_EQ(calc.LastDiagnostic().first().number, 1);
  EXPECT_EQ(calc.Evaluate("x = 5"), "5");
  EXPECT_FALSE(calc.ErrorCaptured());
  EXPECT_EQ(set.ValueOf("inv")->numerical, 0.2);
}

TEST(FormulaSet, UndefineClearAndEndingsLeavePlainVariables) {
  // Held by pointer so that the evaluator can be ended while the second set is still alive.
  auto calc = std::make_unique<Evaluator>();
  {
    FormulaSet set(*calc);
    set.Define("a", "x + 1");
    set.Define("b", "a * 2");
    calc->SetVariable("x", 1);
    EXPECT_TRUE(set.Undefine("a"));
    EXPECT_FALSE(set.Undefine("a"));
    EXPECT_EQ(calc->Evaluate("a = 10"), "10");  // a plain variable, and b's input now
    EXPECT_EQ(Number(set, "b"), 20);
    // a is no longer a formula, so x does not reach b any more.
    calc->SetVariable("x", 5);
    EXPECT_EQ(Number(set, "b"), 20);
    calc->ClearVarList();
    // Clearing the variables does not remove the formula: b is still defined and is recalculated
    // as 0*2.
    EXPECT_EQ(Number(set, "b"), 0);  // from a new a of 0
    EXPECT_EQ(calc->Evaluate("a = 3"), "3");
    EXPECT_EQ(Number(set, "b"), 6);
    EXPECT_EQ(set.Definitions().size(), 1u);
  }
  EXPECT_EQ(calc->Evaluate("b = 1"), "1");  // the set is gone
  // Possible because the first set ended with its block.
  FormulaSet set(*calc);
  set.Define("c", "b");
  calc.reset();
  EXPECT_THROW(set.Define("d", "1"), CallFailed);
  EXPECT_THROW(set.SetInput("b", 1), CallFailed);
}

}  // namespace
}  // namespace vandrelcalc
