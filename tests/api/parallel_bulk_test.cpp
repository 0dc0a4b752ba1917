// The parallel bulk evaluation and the copies for other threads: whatever the thread count,
// every result, every box and the instance afterwards are those of the one-thread call.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.hpp"
#include "vandrelcalc/evaluator.hpp"

namespace vandrelcalc {
namespace {

using testing::RecordingDisplay;

// Infinities, NaN, both zeros, subnormals, the edges of the range, angles next to
// multiples of pi/2, and random bit patterns; `count` values in all.
std::vector<double> HostileValues(std::size_t count) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> values = {0.0,
                                -0.0,
                                inf,
                                -inf,
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::denorm_min(),
                                -std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::max(),
                                -std::numeric_limits<double>::max(),
                                1e-320,
                                1.0,
                                -1.0};
  std::mt19937_64 bits(2027);
  for (std::size_t i = 0; values.size() < count; ++i) {
    switch (i % 4) {
      case 0:
        values.push_back(std::bit_cast<double>(bits()));
        break;
      case 1:
        values.push_back(std::nextafter(static_cast<double>(i % 40) * std::numbers::pi / 2,
                                        i % 8 < 4 ? inf : -inf));
        break;
      case 2:
        values.push_back(static_cast<double>(static_cast<std::int64_t>(bits() % 2001) - 1000) / 8);
        break;
      default:
        values.push_back(i % 97 == 0 ? 0.0
                                     : std::ldexp(1.0, static_cast<int>(bits() % 2100) - 1075));
        break;
    }
  }
  values.resize(count);
  return values;
}

// A display that notes, with each box, what the instance shows while it is up.
class ObservingDisplay final : public ErrorDisplay {
 public:
  void ShowError(std::u16string_view, std::u16string_view text) override {
    seen.push_back(
        std::u16string{text} + u"|" + std::u16string{calc->VarsList()} + u"|" +
        std::u16string{u"r="} +
        Utf8ToUtf16(std::to_string(std::bit_cast<std::uint64_t>(calc->NumericalResult()))));
    if (release_at == seen.size()) formula->reset();
  }
  Evaluator* calc = nullptr;
  std::unique_ptr<PreparedExpression>* formula = nullptr;
  std::size_t release_at = 0;  // releases the prepared expression at this box (1 = first)
  std::vector<std::u16string> seen;
};

// Everything a host can see after a bulk call.
struct Observed {
  std::vector<std::uint64_t> results;
  std::vector<bool> errors;
  std::vector<std::u16string> boxes;
  std::string failure;  // what() of the exception thrown, if any
  std::uint64_t numerical = 0;
  std::uint64_t raw = 0;
  int error_number = 0;
  Diagnostic diagnostic;
  std::u16string listing;
  std::vector<std::pair<std::string, std::uint64_t>> variables;
  bool operator==(const Observed&) const = default;
};

struct BulkCase {
  std::string formula;
  bool boxes = false;
  std::size_t release_at_box = 0;
};

// How the points are evaluated: a bulk form (one column, x; or columns, x and y, y the
// values in reverse order), or the host's own loop of SetVariable and EvaluateNumber.
enum class Form { OneColumn, Columns, Loop };

// The second column of the columns form.
std::vector<double> Reversed(const std::vector<double>& values) {
  return {values.rbegin(), values.rend()};
}

// Runs `setup.formula` over `values` on a fresh instance (y = 3 and z = -0.5 defined, a
// changing constant k) with `threads` threads (0: the overload without ParallelOptions).
Observed RunBulk(const BulkCase& setup, const std::vector<double>& values, unsigned threads,
                 Form form = Form::OneColumn) {
  Evaluator calc;
  calc.SetVariable("y", 3);
  calc.SetVariable("z", -0.5);
  calc.DefineChangingConstant("k", 0.25);
  ObservingDisplay display;
  display.calc = &calc;
  if (setup.boxes) calc.SetErrorDisplay(&display);
  auto formula = std::make_unique<PreparedExpression>(calc.Prepare(setup.formula));
  display.formula = &formula;
  display.release_at = setup.release_at_box;
  std::vector<double> results(values.size(), 42);
  std::unique_ptr<bool[]> flags(new bool[values.size()]());
  const std::vector<double> y = Reversed(values);
  const std::vector<PreparedExpression::Column> columns = {{"x", values}, {"y", y}};
  Observed seen;
  try {
    const std::span<bool> errors{flags.get(), values.size()};
    if (form == Form::Loop) {
      for (std::size_t i = 0; i < values.size(); ++i) {
        calc.SetVariable("x", values[i]);
        results[i] = formula->EvaluateNumber();
        flags[i] = calc.ErrorCaptured();
      }
    } else if (form == Form::Columns && threads == 0) {
      formula->EvaluateMany(columns, results, errors);
    } else if (form == Form::Columns) {
      formula->EvaluateMany(columns, results, errors, ParallelOptions{threads});
    } else if (threads == 0) {
      formula->EvaluateMany("x", values, results, errors);
    } else {
      formula->EvaluateMany("x", values, results, errors, ParallelOptions{threads});
    }
  } catch (const CallFailed& failure) {
    seen.failure = failure.what();
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    seen.results.push_back(std::bit_cast<std::uint64_t>(results[i]));
    seen.errors.push_back(flags[i]);
  }
  seen.boxes = display.seen;
  seen.numerical = std::bit_cast<std::uint64_t>(calc.NumericalResult());
  seen.raw = std::bit_cast<std::uint64_t>(calc.RawResult());
  seen.error_number = calc.ErrorNumber();
  seen.diagnostic = calc.LastDiagnostic();
  seen.listing = calc.VarsList();
  for (const Evaluator::Variable& v : calc.Variables()) {
    seen.variables.emplace_back(v.name, std::bit_cast<std::uint64_t>(v.value));
  }
  return seen;
}

// Formulas that run on several threads, and those that must not (they would differ).
const BulkCase SETUPS[] = {
    {"sin(x)*exp(-x/10)+x^2/3"},
    {"1/x + tan(x) - sqr(x)", true},  // errors mid-way, with their boxes
    {"(x*1e308)>1, ln(x) + y*z - k"},
    {"sum(x, x^2, 1/(x-y)) mod 7 + max(x, z)"},
    {"x + fresh"},           // the first point creates a variable
    {"x + rnd(1)"},          // draws in point order
    {"w = w + x, w", true},  // carries a value from point to point
    {"1/x", true, 3},        // the prepared expression released from the third box
};

TEST(ParallelBulk, EveryThreadCountGivesTheOneThreadCall) {
  const std::vector<double> values = HostileValues(8 * 1024 + 2 + 333);
  for (const Form form : {Form::OneColumn, Form::Columns}) {
    for (const BulkCase& setup : SETUPS) {
      const Observed one = RunBulk(setup, values, 0, form);
      for (const unsigned threads : {1u, 2u, 3u, 8u, 64u}) {
        const Observed many = RunBulk(setup, values, threads, form);
        EXPECT_TRUE(many == one) << setup.formula << " on " << threads << " threads"
                                 << (form == Form::Columns ? ", over columns" : "");
      }
    }
  }
}

// The boxes of the bulk forms, the listing and NumericalResult each sees included, are
// those of the host's own loop (a release from a box ends that loop differently).
TEST(ParallelBulk, TheBoxesAreThoseOfTheHostsLoop) {
  const std::vector<double> values = HostileValues(4 * 1024 + 2 + 77);
  for (const BulkCase& setup : SETUPS) {
    if (!setup.boxes || setup.release_at_box != 0) continue;
    const Observed loop = RunBulk(setup, values, 0, Form::Loop);
    ASSERT_FALSE(loop.boxes.empty()) << setup.formula;
    for (const unsigned threads : {0u, 4u}) {
      EXPECT_TRUE(RunBulk(setup, values, threads) == loop)
          << setup.formula << " on " << threads << " threads";
    }
  }
}

TEST(ParallelBulk, ErrorsMidWayAreShownInPointOrder) {
  // Many failing points: each box sees the instance as the one-thread call shows it.
  std::vector<double> values(5000);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i % 13) - 6;
  const BulkCase setup{"1/x + sqr(x)", true};
  const Observed one = RunBulk(setup, values, 0);
  ASSERT_GT(one.boxes.size(), 2000u);  // x = 0 and x < 0 each fail
  EXPECT_TRUE(RunBulk(setup, values, 4) == one);
  // The last point fails and the one before it does not: the box still sees that one.
  const std::vector<double> ending_in_zero(values.begin(), values.begin() + 13 * 384 + 7);
  ASSERT_EQ(ending_in_zero.back(), 0.0);
  const BulkCase last_fails{"1/x", true};
  EXPECT_TRUE(RunBulk(last_fails, ending_in_zero, 4) == RunBulk(last_fails, ending_in_zero, 0));
  // Released from a box in the middle of a chunk: the same points done, the same fill.
  const BulkCase released{"1/x + sqr(x)", true, 1000};
  const Observed stopped = RunBulk(released, values, 0);
  ASSERT_FALSE(stopped.failure.empty());
  EXPECT_TRUE(RunBulk(released, values, 4) == stopped);
}

TEST(ParallelBulk, FewPointsAndNoPoints) {
  for (const std::size_t count : {1u, 2u, 3u, 2049u}) {
    const std::vector<double> values = HostileValues(count);
    EXPECT_TRUE(RunBulk(SETUPS[1], values, 8) == RunBulk(SETUPS[1], values, 0)) << count;
  }
  Evaluator calc;
  PreparedExpression formula = calc.Prepare("x");
  EXPECT_THROW(formula.EvaluateMany("pi", {}, {}, {}, ParallelOptions{8}), CallFailed);
  std::vector<double> results(2);
  const double values[3] = {};
  EXPECT_THROW(formula.EvaluateMany("x", values, results, {}, ParallelOptions{8}), CallFailed);
}

TEST(ParallelBulk, HostFunctionsRunOnTheCallersThread) {
  Evaluator calc;
  std::vector<std::thread::id> callers;
  calc.DefineFunction("f", 1, 1, [&](std::span<const double> a) {
    callers.push_back(std::this_thread::get_id());  // unguarded: one thread only
    return HostResult::Of(a[0] * 2);
  });
  PreparedExpression formula = calc.Prepare("f(x) + 1");
  const std::vector<double> values(10000, 1.5);
  std::vector<double> results(values.size());
  formula.EvaluateMany("x", values, results, {}, ParallelOptions{8});
  ASSERT_EQ(callers.size(), values.size());
  for (const std::thread::id id : callers) ASSERT_EQ(id, std::this_thread::get_id());
  EXPECT_EQ(results.back(), 4.0);
}

TEST(ParallelBulk, TheCopiesComputeInTheCallersRoundingMode) {
  std::vector<double> values(9000);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i) + 0.1;
  const BulkCase setup{"x/3 + x*0.1"};
  const Observed nearest = RunBulk(setup, values, 0);
  ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
  const Observed upward = RunBulk(setup, values, 0);
  const Observed parallel = RunBulk(setup, values, 8);
  std::fesetround(FE_TONEAREST);
  EXPECT_NE(upward.results, nearest.results);  // the mode matters to this formula
  EXPECT_TRUE(parallel == upward);
}

TEST(Clone, EqualsTheInstanceInEveryObservable) {
  Evaluator calc;
  RecordingDisplay boxes;
  calc.SetErrorDisplay(&boxes);
  calc.SetErrorWindowCaption("sums");
  calc.DefineFunction("twice", 1, 1,
                      [](std::span<const double> a) { return HostResult::Of(2 * a[0]); });
  calc.DefineChangingConstant("k", 7);
  calc.Evaluate("a = 2, b = a^10, rnd(1)");
  calc.SetVariable("c", -0.0);
  calc.Evaluate("twice(a) + (b");  // an error with its diagnostic
  const Evaluator clone = calc.Clone();
  EXPECT_EQ(clone.VarsList(), calc.VarsList());
  EXPECT_EQ(clone.ErrorNumber(), calc.ErrorNumber());
  EXPECT_EQ(clone.LastDiagnostic(), calc.LastDiagnostic());
  EXPECT_EQ(std::bit_cast<std::uint64_t>(clone.RawResult()),
            std::bit_cast<std::uint64_t>(calc.RawResult()));
  EXPECT_EQ(clone.ErrorWindowCaption(), calc.ErrorWindowCaption());
  EXPECT_EQ(clone.HostFunctionNames(), calc.HostFunctionNames());
  ASSERT_EQ(clone.Variables().size(), 3u);
  EXPECT_TRUE(std::signbit(*clone.VariableNumber("c")));

  // The same calls give the same answers, the random draws and the boxes included; then
  // the two go their own ways.
  Evaluator twin = calc.Clone();
  for (const char* text : {"rnd(1) + rnd(1)", "twice(a) + k + c", "1/0", "d = b + 1", "d"}) {
    EXPECT_EQ(twin.Evaluate(text), calc.Evaluate(text)) << text;
    EXPECT_EQ(twin.VarsList(), calc.VarsList()) << text;
  }
  EXPECT_EQ(boxes.boxes.size(), 3u);  // the one before the clones, and 1/0 on each
  twin.SetVariable("a", 100);
  ASSERT_TRUE(twin.SetConstantValue("k", 0));
  EXPECT_EQ(calc.Evaluate("a + k"), "9");
}

TEST(Clone, IsRefusedFromTheErrorBox) {
  class Cloning final : public ErrorDisplay {
   public:
    void ShowError(std::u16string_view, std::u16string_view) override {
      EXPECT_THROW((void)calc->Clone(), CallFailed);
    }
    Evaluator* calc = nullptr;
  };
  Evaluator calc;
  Cloning display;
  display.calc = &calc;
  calc.SetErrorDisplay(&display);
  EXPECT_EQ(calc.Evaluate("1/0"), "Error");
}

TEST(CopyFor, EvaluatesAsThatInstancesOwnPrepare) {
  Evaluator calc;
  calc.DefineFunction("f", 1, 1,
                      [](std::span<const double> a) { return HostResult::Of(a[0] + 1); });
  calc.SetVariable("x", 2);
  PreparedExpression formula = calc.Prepare("f(x) * 3 + y");
  EXPECT_EQ(formula.EvaluateNumber(), 9.0);  // creates y

  Evaluator clone = calc.Clone();
  PreparedExpression copy = formula.CopyFor(clone);
  EXPECT_EQ(copy.Exp(), formula.Exp());
  clone.SetVariable("x", 10);
  EXPECT_EQ(copy.EvaluateNumber(), 33.0);
  EXPECT_EQ(formula.EvaluateNumber(), 9.0);

  // Another instance whose words differ, even in as many changes: its own words count.
  Evaluator other;
  other.DefineConstant("f", 5);
  other.SetVariable("x", 2);
  other.SetVariable("y", 1);
  PreparedExpression there = formula.CopyFor(other);
  const std::string copied = there.EvaluateUtf8();
  const int copied_error = other.ErrorNumber();
  EXPECT_EQ(copied, other.Prepare("f(x) * 3 + y").EvaluateUtf8());
  EXPECT_EQ(copied_error, other.ErrorNumber());

  PreparedExpression moved = std::move(formula);
  EXPECT_THROW((void)formula.CopyFor(clone), CallFailed);  // NOLINT: use after move on purpose
}

}  // namespace
}  // namespace vandrelcalc
