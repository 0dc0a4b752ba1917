// Bulk evaluation against the host's own loop over the points: every result bit for bit,
// the error boxes in point order, and the instance afterwards as that loop leaves it.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "api/prepared_text.hpp"
#include "base/fast_paths.hpp"
#include "evaluation/block_run.hpp"
#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc {
namespace {

using Column = PreparedExpression::Column;

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();

// Records each box with what the instance shows while it is up: the value of x (the
// point it belongs to), the listing and NumericalResult (what the point before left).
class PointDisplay : public ErrorDisplay {
 public:
  explicit PointDisplay(Evaluator& calc) : calc_(calc) { calc.SetErrorDisplay(this); }
  void ShowError(std::u16string_view, std::u16string_view text) override {
    const std::optional<double> x = calc_.VariableNumber("x");
    shown.push_back(Utf16ToUtf8(text) + " at " +
                    std::to_string(x ? std::bit_cast<std::uint64_t>(*x) : 0) + " | " +
                    Utf16ToUtf8(calc_.VarsList()) + " | " +
                    std::to_string(std::bit_cast<std::uint64_t>(calc_.NumericalResult())));
  }
  std::vector<std::string> shown;

 private:
  Evaluator& calc_;
};

std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Values the checks of the exact path react to, then random bit patterns and ordinary
// numbers, `count` in all: more than two blocks, the last one partial.
std::vector<double> HostileValues(std::size_t count, std::uint32_t seed) {
  std::vector<double> values = {0.0, -0.0, INF, -INF, NAN_VALUE, -NAN_VALUE, 1, -1, 2, -2, 0.5,
                                -0.5, 1.0 / 3, DBL_MIN, DBL_TRUE_MIN, -DBL_TRUE_MIN, DBL_MAX,
                                -DBL_MAX, 1e308, 1e-308, 1e22, 710, -745, 1e-320};
  for (int k = -8; k <= 8; ++k) {  // angles at and beside multiples of pi/2
    const double angle = k * (std::numbers::pi / 2);
    values.insert(values.end(), {angle, std::nextafter(angle, INF), std::nextafter(angle, -INF)});
  }
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> ordinary(-10, 10);
  while (values.size() < count) {
    values.push_back(random() % 3 == 0 ? std::bit_cast<double>(random()) : ordinary(random));
  }
  std::shuffle(values.begin(), values.end(), random);
  return values;
}

// What a host can see of an instance after its evaluations.
struct Seen {
  std::vector<std::uint64_t> results;
  std::vector<bool> errors;
  std::vector<std::string> boxes;
  std::vector<std::pair<std::string, std::uint64_t>> variables;
  std::u16string listing;
  std::uint64_t numerical;
  std::uint64_t raw;
  bool captured;
  int number;
  Diagnostic diagnostic;
  bool operator==(const Seen&) const = default;
};

Seen SeenAfter(Evaluator& calc, const PointDisplay& display, const std::vector<double>& results,
               const std::vector<bool>& errors) {
  Seen seen{{}, errors, display.shown, {}, calc.VarsList(), Bits(calc.NumericalResult()),
            Bits(calc.RawResult()), calc.ErrorCaptured(), calc.ErrorNumber(),
            calc.LastDiagnostic()};
  for (const double r : results) seen.results.push_back(Bits(r));
  for (const Evaluator::Variable& v : calc.Variables()) seen.variables.emplace_back(v.name, Bits(v.value));
  return seen;
}

// Both instances start alike: a variable the formulas may assign, a host function.
void Setup(Evaluator& calc) {
  calc.SetVariable("a", 0.25);
  calc.DefineFunction("half", 1, 1, [](std::span<const double> items) {
    return HostResult::Of(items[0] / 2);
  });
}

// The formula over the columns by EvaluateMany (on `threads` threads; 0: the overload
// without ParallelOptions), and by the host's loop on a twin instance.
void ExpectBulkIsPointByPoint(const std::string& formula, const std::vector<Column>& columns,
                              std::size_t points, unsigned threads = 0) {
  Evaluator bulk;
  Evaluator single;
  Setup(bulk);
  Setup(single);
  PointDisplay bulk_boxes(bulk);
  PointDisplay single_boxes(single);

  PreparedExpression many = bulk.Prepare(formula);
  std::vector<double> results(points);
  const std::unique_ptr<bool[]> flags(new bool[points]);
  if (threads == 0) {
    many.EvaluateMany(columns, results, {flags.get(), points});
  } else {
    many.EvaluateMany(columns, results, {flags.get(), points}, ParallelOptions{threads});
  }
  const Seen by_bulk =
      SeenAfter(bulk, bulk_boxes, results, std::vector<bool>(flags.get(), flags.get() + points));

  PreparedExpression one = single.Prepare(formula);
  std::vector<double> expected(points);
  std::vector<bool> expected_errors(points);
  for (std::size_t i = 0; i < points; ++i) {
    for (const Column& column : columns) {
      single.SetVariable(column.name, column.values[column.values.size() == 1 ? 0 : i]);
    }
    expected[i] = one.EvaluateNumber();
    expected_errors[i] = single.ErrorCaptured();
  }
  const Seen by_points = SeenAfter(single, single_boxes, expected, expected_errors);

  for (std::size_t i = 0; i < points; ++i) {
    if (by_bulk.results[i] != by_points.results[i] || by_bulk.errors[i] != by_points.errors[i]) {
      ADD_FAILURE() << formula << " on " << threads << " threads: point " << i << " gives "
                    << results[i] << " (error " << by_bulk.errors[i] << "), point by point "
                    << expected[i] << " (error " << by_points.errors[i] << ")";
      return;
    }
  }
  EXPECT_EQ(by_bulk.boxes, by_points.boxes) << formula << " on " << threads << " threads";
  EXPECT_TRUE(by_bulk == by_points)
      << formula << " on " << threads << " threads: the instances differ afterwards";
}

class BulkFormula : public ::testing::TestWithParam<const char*> {};

// One column of hostile values: each step's checks (overflow of + - * /, a zero divisor,
// pow's domain, the functions' refusals and angle rules, a non-finite value dropped from a
// group) and the rendering (tiny values, the largest ones, NaN) fire on some points.
TEST_P(BulkFormula, OneColumnOfHostileValues) {
  const std::vector<double> x = HostileValues(700, 26);
  ExpectBulkIsPointByPoint(GetParam(), {{"x", x}}, x.size());
}

// Two changing columns and one value broadcast to every point.
TEST_P(BulkFormula, TwoColumnsAndABroadcastValue) {
  const std::vector<double> x = HostileValues(600, 7);
  const std::vector<double> y = HostileValues(600, 8);
  const double z = -1.5;
  ExpectBulkIsPointByPoint(std::string{GetParam()} + " + y*z - z^y", {{"x", x}, {"y", y}, {"z", {&z, 1}}},
                           x.size());
}

// The same over threads: enough points for each thread's chunks to go over blocks, with
// flagged points in every chunk and the error boxes replayed on the caller's thread.
TEST_P(BulkFormula, ColumnsOverThreads) {
  const std::vector<double> x = HostileValues(5 * 1024 + 333, 27);
  const std::vector<double> y = HostileValues(x.size(), 28);
  const double z = 0.75;
  const std::string formula = std::string{GetParam()} + " - y/z";
  for (const unsigned threads : {1u, 2u, 5u, 8u}) {
    ExpectBulkIsPointByPoint(formula, {{"x", x}, {"z", {&z, 1}}, {"y", y}}, x.size(), threads);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formulas, BulkFormula,
    ::testing::Values("sin(x)*exp(-x/10)+x^2/3", "1/x + sqr(x)", "x^0.5 + (-x)^(1/3) + 0^x",
                      "x^-2 - 2^x", "tan(x) + cos(x) - cot(x)", "ln(x) + arcsin(x/8) + arch(x)",
                      "x\\3 + x mod 2 + (x and 5)", "(x > 0) - (x <= 1) + (x <> 2)",
                      "(x*1e308, 1)", "x*1e308, 2", "1/(x*1e308)", "(x*1e308)^0 + 1^(x*1e308)",
                      "(x*1e308 > 1) + exp(-x*1e308)", "(x + 1e308*10)/2", "x*1e-320 + x*1e300*1e8",
                      "max(x, 2, -x) + avg(x, 1) + sum(x)", "abs(x) + int(x) + sgn(x) - -x",
                      "x", "a*x + 3", "x + rnd(1)", "a = a + x", "half(x) + 1"));

// Runs of the formulas that go over blocks flag only the lanes that need the exact path:
// ordinary values go all the way through the blocks.
TEST(BlockRunner, FlagsOnlyTheLanesTheExactPathMustTake) {
  if constexpr (!FAST_PATHS) GTEST_SKIP() << "built without fast paths: no compiled programs";
  PreparedText text = PrepareText(u"sin(x)*exp(-x/10)+x^2/3+1/x", HostWords{});
  ASSERT_TRUE(text.program.has_value());
  ASSERT_TRUE(BlockRunner::RunsOverBlocks(*text.program));
  VariableTable vars;
  const std::int32_t slot = vars.Add(u"x");
  std::vector<double> x(BLOCK_POINTS);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i) / 8 - 3.1;
  x[0] = 0;      // 1/0
  x[100] = INF;  // no value
  x[200] = -1e300;  // x^2 overflows
  const BlockColumn column{slot, x.data()};
  BlockRunner runner;
  ASSERT_TRUE(runner.Bind(*text.program, vars, {&column, 1}));
  std::array<double, BLOCK_POINTS> values;
  std::array<double, BLOCK_POINTS> flags;
  runner.Run(0, BLOCK_POINTS, values.data(), flags.data());
  std::vector<std::size_t> flagged;
  for (std::size_t i = 0; i < BLOCK_POINTS; ++i) {
    if (flags[i] != 0) flagged.push_back(i);
  }
  EXPECT_EQ(flagged, (std::vector<std::size_t>{0, 100, 200}));
  EXPECT_EQ(Bits(values[5]), Bits(std::sin(x[5]) * std::exp(-x[5] / 10) +
                                  std::pow(x[5], 2) / 3 + 1 / x[5]));
}

TEST(BlockRunner, LeavesToThePointsWhatChangesMoreThanTheResult) {
  if constexpr (!FAST_PATHS) GTEST_SKIP() << "built without fast paths: no compiled programs";
  HostWords words;
  words.DefineFunction(u"half", {1, 1, [](std::span<const double> items) {
                                  return HostResult::Of(items[0] / 2);
                                }});
  words.DefineConstant(u"now", 1, true);
  for (const auto& [formula, over_blocks] :
       {std::pair{u"x*2+max(x,1)", true}, std::pair{u"x+rnd(1)", false}, std::pair{u"a=x", false},
        std::pair{u"half(x)", false}, std::pair{u"x+now", false}}) {
    PreparedText text = PrepareText(formula, words);
    ASSERT_TRUE(text.program.has_value()) << Utf16ToUtf8(formula);
    EXPECT_EQ(BlockRunner::RunsOverBlocks(*text.program), over_blocks) << Utf16ToUtf8(formula);
  }
}

TEST(BulkColumns, LengthsNamesAndSpansAreCheckedBeforeAnyPoint) {
  Evaluator calc;
  PreparedExpression formula = calc.Prepare("x+y");
  const std::vector<double> three = {1, 2, 3};
  const std::vector<double> five = {1, 2, 3, 4, 5};
  const double one = 10;
  std::vector<double> results(3, -7);
  struct Refused {
    const char* why;
    std::vector<Column> columns;
    std::size_t result_size;
  };
  for (const Refused& row : std::vector<Refused>{
           {"lengths differ", {{"x", three}, {"y", five}}, 3},
           {"lengths differ past a broadcast", {{"x", three}, {"z", {&one, 1}}, {"y", five}}, 3},
           {"an empty column beside a long one", {{"x", three}, {"y", {}}}, 3},
           {"no column", {}, 3},
           {"results too short", {{"x", three}, {"y", {&one, 1}}}, 2},
           {"a name given twice", {{"x", three}, {" X ", three}}, 3},
           {"a refused name", {{"x", three}, {"pi", three}}, 3}}) {
    try {
      formula.EvaluateMany(row.columns, {results.data(), row.result_size});
      ADD_FAILURE() << row.why << ": not refused";
    } catch (const CallFailed& failure) {
      EXPECT_EQ(failure.kind(), FailureKind::InvalidArgument) << row.why;
    }
    EXPECT_TRUE(calc.Variables().empty()) << row.why << ": a variable was created";
    EXPECT_EQ(results, std::vector<double>(3, -7)) << row.why;
  }
  try {
    formula.EvaluateMany(std::vector<Column>{{"x", three}, {"y", five}}, results);
    ADD_FAILURE() << "not refused";
  } catch (const CallFailed& failure) {
    EXPECT_STREQ(failure.what(),
                 "the columns differ in length: 3 and 5 values (one value goes with any length)");
  }
  // Columns of one value are one point; an empty one with them is none.
  std::vector<double> single(1);
  formula.EvaluateMany(std::vector<Column>{{"x", {&one, 1}}, {"y", {&one, 1}}}, single);
  EXPECT_EQ(single[0], 20);
  formula.EvaluateMany(std::vector<Column>{{"x", {}}, {"y", {&one, 1}}}, {});
  EXPECT_EQ(calc.Variables().size(), 2u);
}

// A release from the error box of a flagged point in the middle of a block stops the
// points there, as the host's loop would.
TEST(BulkColumns, AReleaseAtAFlaggedPointStopsTheBlock) {
  class Releasing final : public ErrorDisplay {
   public:
    void ShowError(std::u16string_view, std::u16string_view) override {
      const PreparedExpression ended = std::move(*formula);  // released from the box
      ++shown;
    }
    PreparedExpression* formula = nullptr;
    int shown = 0;
  };
  Evaluator calc;
  Releasing display;
  calc.SetErrorDisplay(&display);
  std::vector<double> x(600, 2);
  x[300] = 0;
  std::vector<double> results(600);
  bool errors[600];
  PreparedExpression formula = calc.Prepare("1/x");
  display.formula = &formula;
  try {
    formula.EvaluateMany(std::vector<Column>{{"x", x}}, results, errors);
    ADD_FAILURE() << "not stopped";
  } catch (const BulkEvaluationStopped& stopped) {
    EXPECT_EQ(stopped.points_done(), 301u);
  }
  EXPECT_EQ(display.shown, 1);
  EXPECT_EQ(results[299], 0.5);
  EXPECT_FALSE(errors[299]);
  EXPECT_TRUE(errors[300]);
  EXPECT_TRUE(std::isnan(results[301]) && std::isnan(results[599]));
  EXPECT_TRUE(errors[301] && errors[599]);
  EXPECT_EQ(calc.VariableNumber("x"), 0.0);
}

}  // namespace
}  // namespace vandrelcalc
