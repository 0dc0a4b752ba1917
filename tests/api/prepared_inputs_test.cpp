// Prepared inputs: EvaluateNumber over a span of values leaves what SetVariable of each
// input and EvaluateNumber leave, whichever way it runs, and Prepare checks the names.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.hpp"
#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/formula_set.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc {
namespace {

using testing::Bits;
using testing::FailureOf;
using testing::MessageOf;

// Everything a host may see of an instance, as text. Reading the listing builds it, after
// which a store has no old value to keep for it: so the points read it only now and then.
std::string Observed(const Evaluator& calc, bool with_listing = true) {
  std::string seen = "num=" + std::to_string(std::bit_cast<std::uint64_t>(calc.NumericalResult()));
  seen += " raw=" + std::to_string(std::bit_cast<std::uint64_t>(calc.RawResult()));
  seen += " err=" + std::to_string(calc.ErrorNumber()) + (calc.ErrorCaptured() ? "!" : "");
  for (const auto& [name, bits] : Bits(calc)) seen += " " + name + "=" + std::to_string(bits);
  if (with_listing) seen += "\n" + calc.VarsListUtf8();
  const Diagnostic diagnostic = calc.LastDiagnostic();
  for (const DiagnosticError& error : diagnostic.errors) {
    seen += "#" + std::to_string(error.number) + "@" + std::to_string(error.start) + "-" +
            std::to_string(error.end) + Utf16ToUtf8(error.hint);
  }
  return seen;
}

// An instance as a host sets one up: boxes on, a function that records what it sees of
// the instance, a box that records the same, and optionally named formulas and strict names.
struct Host final : ErrorDisplay {
  Evaluator calc;
  std::unique_ptr<FormulaSet> formulas;
  std::vector<std::string> seen;  // by the box and by the function, in order

  explicit Host(bool strict, bool with_formula) {
    calc.SetErrorDisplay(this);
    calc.SetStrictNames(strict);
    calc.DefineFunction("peek", 1, 2, [this](std::span<const double> args) {
      seen.push_back("peek " + Utf16ToUtf8(calc.VarsList()) + Observed(calc));
      return HostResult::Of(args[0] * 2);
    });
    if (with_formula) {
      formulas = std::make_unique<FormulaSet>(calc);
      formulas->Define("f", "x * 2 + 1");
    }
  }
  void ShowError(std::u16string_view caption, std::u16string_view text) override {
    seen.push_back("box " + Utf16ToUtf8(caption) + Utf16ToUtf8(text) + Observed(calc));
  }
};

struct Case {
  const char* text;
  bool strict = false;
  bool with_formula = false;
};

class SpanAgainstLoop : public ::testing::TestWithParam<Case> {};

// Value triples with plain points, a division by zero, a flagged value, NaN and -0.
const std::vector<std::vector<double>> POINTS = {
    {1, 2, 3}, {10, 0, 1}, {0.5, -0.0, 2}, {10, 3, 4}, {NAN, 1, 1}, {2, 1e-300, 5}, {4, 2, 0}};

TEST_P(SpanAgainstLoop, LeavesWhatTheLoopOfSetVariableLeaves) {
  const Case& c = GetParam();
  Host span_host(c.strict, c.with_formula), loop_host(c.strict, c.with_formula);
  const std::vector<std::string_view> names = {"x", "y", "z"};
  PreparedExpression by_span = span_host.calc.Prepare(c.text, names);
  PreparedExpression by_loop = loop_host.calc.Prepare(c.text);
  EXPECT_EQ(Bits(span_host.calc), Bits(loop_host.calc));  // the first evaluation creates them
  for (int round = 0; round < 3; ++round) {
    for (std::size_t k = 0; k < POINTS.size(); ++k) {
      const std::vector<double>& point = POINTS[k];
      const double got = by_span.EvaluateNumber(point);
      for (std::size_t i = 0; i < names.size(); ++i) loop_host.calc.SetVariable(names[i], point[i]);
      const double want = by_loop.EvaluateNumber();
      EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want));
      const bool with_listing = k % 3 == 2;
      ASSERT_EQ(Observed(span_host.calc, with_listing), Observed(loop_host.calc, with_listing))
          << c.text << " round " << round << " at x = " << point[0];
      if (c.with_formula) {
        EXPECT_EQ(span_host.formulas->ValueOf("f")->result, loop_host.formulas->ValueOf("f")->result);
      }
    }
    // The slots are found again, in input order, after a clear.
    span_host.calc.ClearVarList();
    loop_host.calc.ClearVarList();
  }
  EXPECT_EQ(span_host.seen, loop_host.seen);
  if (std::string_view{c.text}.find("peek") != std::string_view::npos) {
    EXPECT_FALSE(span_host.seen.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formulas, SpanAgainstLoop,
    ::testing::Values(Case{"x*y+z"}, Case{"w = x*y + z"}, Case{"x/y + z"},
                      Case{"1/(x*1e308) + y*z"}, Case{"x + rnd*y + z"}, Case{"peek(x, y) + z"},
                      Case{"x + y + z + q", true}, Case{"x + y*z", true},
                      Case{"f + y*z", false, true}, Case{"peek(f) + y/z", true, true}));

TEST(PreparedInputs, AFlaggedQuickRunLeavesTheListingOfTheLoop) {
  // Until an evaluation ends, the listing is that of the one before, old values and all:
  // what a box shows during a flagged run, and what is listed after it, is the loop's.
  struct ListingBox final : ErrorDisplay {
    Evaluator calc;
    std::vector<std::string> shown;
    ListingBox() { calc.SetErrorDisplay(this); }
    void ShowError(std::u16string_view, std::u16string_view) override {
      shown.push_back(calc.VarsListUtf8());
    }
  } by_span, by_loop;
  const char* const text = "1/(x*1e308) + x/y";
  PreparedExpression span_expr = by_span.calc.Prepare(text, {"x", "y"});
  PreparedExpression loop_expr = by_loop.calc.Prepare(text);
  const double points[][2] = {{1, 1}, {10, 1}, {0.5, 0}, {1.5, 1}, {10, 0}, {0.25, 2}, {1, 0}, {10, 1}};
  for (std::size_t k = 0; k < std::size(points); ++k) {
    span_expr.EvaluateNumber(points[k]);
    by_loop.calc.SetVariable("x", points[k][0]);
    by_loop.calc.SetVariable("y", points[k][1]);
    loop_expr.EvaluateNumber();
    EXPECT_EQ(by_span.calc.ErrorCaptured(), by_loop.calc.ErrorCaptured()) << k;
    if (k % 3 == 0) {
      EXPECT_EQ(by_span.calc.VarsListUtf8(), by_loop.calc.VarsListUtf8()) << k;
    }
  }
  EXPECT_EQ(by_span.shown.size(), 5u);  // x*1e308 past the largest value, or y = 0
  EXPECT_EQ(by_span.shown, by_loop.shown);
}

TEST(PreparedInputs, PrepareChecksTheNamesAsSetVariableDoesAndCreatesNothing) {
  Evaluator calc;
  calc.DefineFunction("g", 1, 1, [](std::span<const double> a) { return HostResult::Of(a[0]); });
  calc.DefineConstant("k", 2);
  FormulaSet formulas(calc);
  formulas.Define("f", "1");
  struct Refusal {
    std::vector<std::string_view> names;
    std::string message;
  };
  const std::vector<Refusal> refusals = {
      {{"x", "g"}, "not a name an expression reads back as a variable"},
      {{"k"}, "not a name an expression reads back as a variable"},
      {{"2x"}, "not a name an expression reads back as a variable"},
      {{"sin"}, "not a name an expression reads back as a variable"},
      {{"pi"}, "not a name an expression reads back as a variable"},
      {{"f"}, "f is a named formula, read-only: change its inputs or define it again"},
      {{"x", " X "}, "Prepare was given input x twice"},
  };
  const auto variables = Bits(calc);
  for (const Refusal& refusal : refusals) {
    EXPECT_EQ(MessageOf([&] { (void)calc.Prepare("x", refusal.names); }), refusal.message);
    // SetVariable refuses each of these names with the same message.
    if (refusal.names.size() == 1) {
      EXPECT_EQ(MessageOf([&] { calc.SetVariable(refusal.names[0], 1); }), refusal.message);
    }
  }
  PreparedExpression prepared = calc.Prepare(u"x_1 + y", {u" X_1 ", u"Ｙ"});
  EXPECT_EQ(prepared.Inputs(), (std::vector<std::string>{"x_1", "y"}));
  EXPECT_EQ(Bits(calc), variables);
  EXPECT_TRUE(calc.Prepare("1").Inputs().empty());
  EXPECT_EQ(prepared.EvaluateNumber({2, 3}), 5.0);
  EXPECT_EQ(calc.VariableNumber("x_1"), 2.0);
}

TEST(PreparedInputs, AWrongCountOfValuesChangesNothing) {
  Evaluator calc;
  PreparedExpression prepared = calc.Prepare("x + y", {"x", "y"});
  EXPECT_EQ(prepared.EvaluateNumber({1, 2}), 3.0);
  const std::string before = Observed(calc);
  for (const std::vector<double>& values : {std::vector<double>{}, {5}, {5, 6, 7}}) {
    EXPECT_EQ(MessageOf([&] { prepared.EvaluateNumber(values); }),
              "EvaluateNumber was given " + std::to_string(values.size()) + " values for 2 inputs");
  }
  EXPECT_EQ(Observed(calc), before);
  // Without inputs the empty span is EvaluateNumber(), also where none were named: the
  // second call takes the quick way.
  EXPECT_EQ(calc.Prepare("7").EvaluateNumber(std::span<const double>{}), 7.0);
  PreparedExpression none = calc.Prepare("x * 2", std::span<const std::string_view>{});
  calc.SetVariable("x", 5);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(none.EvaluateNumber(std::span<const double>{}), 10.0) << round;
  }
}

TEST(PreparedInputs, ANameRefusedSinceTheFirstEvaluationThrowsAsSetVariableWould) {
  Evaluator calc;
  PreparedExpression prepared = calc.Prepare("x + y", {"x", "y"});
  EXPECT_EQ(prepared.EvaluateNumber({1, 2}), 3.0);
  calc.ClearVarList();
  calc.DefineConstant("y", 5);
  EXPECT_EQ(MessageOf([&] { prepared.EvaluateNumber({4, 4}); }),
            "not a name an expression reads back as a variable");
  // As the loop: x was set before y was refused.
  EXPECT_EQ(Bits(calc), (std::vector<std::pair<std::string, std::uint64_t>>{
                            {"x", std::bit_cast<std::uint64_t>(4.0)}}));
  calc.UndefineConstant("y");
  EXPECT_EQ(prepared.EvaluateNumber({4, 6}), 10.0);
}

TEST(PreparedInputs, NineInputsAndACopyForAnotherInstance) {
  // Past the quick run's stack buffer the plain way; a copy takes its inputs along.
  Evaluator calc;
  PreparedExpression nine =
      calc.Prepare("v1+v2+v3+v4+v5+v6+v7+v8+v9",
                   {"v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9"});
  EXPECT_EQ(nine.EvaluateNumber({1, 2, 3, 4, 5, 6, 7, 8, 9}), 45.0);
  EXPECT_EQ(nine.EvaluateNumber({1, 1, 1, 1, 1, 1, 1, 1, 10}), 18.0);
  EXPECT_EQ(calc.Variables().back().name, "v9");
  Evaluator other = calc.Clone();
  other.ClearVarList();
  PreparedExpression copy = nine.CopyFor(other);
  EXPECT_EQ(copy.Inputs(), nine.Inputs());
  EXPECT_EQ(copy.EvaluateNumber({0, 0, 0, 0, 0, 0, 0, 0, 2}), 2.0);
  EXPECT_EQ(other.Variables().size(), 9u);
  EXPECT_EQ(calc.VariableNumber("v9"), 10.0);
}

TEST(PreparedInputs, RefusedDuringAnEvaluationAndAfterTheInstanceEnds) {
  struct Reenter final : ErrorDisplay {
    PreparedExpression* prepared = nullptr;
    std::string during;
    void ShowError(std::u16string_view, std::u16string_view) override {
      during = MessageOf([&] { prepared->EvaluateNumber({7, 7}); });
    }
  } box;
  auto calc = std::make_unique<Evaluator>();
  calc->SetErrorDisplay(&box);
  PreparedExpression prepared = calc->Prepare("x / y", {"x", "y"});
  box.prepared = &prepared;
  EXPECT_EQ(prepared.EvaluateNumber({1, 0}), 0.0);
  EXPECT_EQ(box.during, "EvaluateNumber during an evaluation of the same instance");
  EXPECT_EQ(calc->VariableNumber("x"), 1.0);  // the refused call stored nothing
  calc.reset();
  EXPECT_EQ(MessageOf([&] { prepared.EvaluateNumber({1, 2}); }),
            "the prepared expression's instance has ended");
  PreparedExpression moved = std::move(prepared);
  EXPECT_EQ(FailureOf([&] { prepared.EvaluateNumber({1, 2}); }), FailureKind::InvalidArgument);
  EXPECT_TRUE(prepared.Inputs().empty());
}

}  // namespace
}  // namespace vandrelcalc
