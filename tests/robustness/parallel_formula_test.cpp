// One formula on eight threads at once: a bulk evaluation spread over them, and clones of
// one instance, each evaluating its copy of the formula. Meant to run clean under
// ThreadSanitizer too (the tsan preset).
#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "vandrelcalc/evaluator.hpp"

namespace vandrelcalc {
namespace {

constexpr unsigned THREADS = 8;
constexpr std::size_t POINTS = THREADS * 2048 + 2;

std::vector<double> Points() {
  std::vector<double> values(POINTS);
  for (std::size_t i = 0; i < POINTS; ++i) {
    values[i] = (static_cast<double>(i) - 700) / 16;  // zero among them: errors mid-way
  }
  return values;
}

// The instance every run starts from: variables, a changing constant read by every
// thread, a host function no thread may call.
void Furnish(Evaluator& calc) {
  calc.SetVariable("y", 2);
  calc.DefineChangingConstant("k", 0.5);
  calc.DefineFunction("f", 1, 1, [](std::span<const double> a) { return HostResult::Of(a[0]); });
}
constexpr const char* FORMULA = "sin(x)*exp(-x/10)+x^2/3 + y/x - k";

// The one-variable form, and the form over columns (x and y changing, z one value).
TEST(ParallelFormula, BulkOnEightThreadsGivesTheOneThreadResults) {
  const std::vector<double> values = Points();
  const std::vector<double> ys(values.rbegin(), values.rend());
  const double z = 4;
  const std::vector<PreparedExpression::Column> columns = {
      {"x", values}, {"y", ys}, {"z", {&z, 1}}};
  for (const bool over_columns : {false, true}) {
    std::vector<double> one(POINTS);
    std::vector<double> many(POINTS);
    bool one_errors[POINTS] = {};
    bool many_errors[POINTS] = {};
    Evaluator calc;
    Furnish(calc);
    PreparedExpression formula = calc.Prepare(std::string{FORMULA} + " + z");
    if (over_columns) {
      formula.EvaluateMany(columns, one, one_errors);
      formula.EvaluateMany(columns, many, many_errors, ParallelOptions{THREADS});
    } else {
      formula.EvaluateMany("x", values, one, one_errors);
      formula.EvaluateMany("x", values, many, many_errors, ParallelOptions{THREADS});
    }
    for (std::size_t i = 0; i < POINTS; ++i) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(many[i]), std::bit_cast<std::uint64_t>(one[i]))
          << i << (over_columns ? " over columns" : "");
      ASSERT_EQ(many_errors[i], one_errors[i]) << i << (over_columns ? " over columns" : "");
    }
    EXPECT_TRUE(one_errors[700]);
  }
}

TEST(ParallelFormula, ClonesEvaluateTheirCopiesAtOnce) {
  const std::vector<double> values = Points();
  Evaluator calc;
  Furnish(calc);
  PreparedExpression formula = calc.Prepare(FORMULA);
  std::vector<double> expected(POINTS);
  formula.EvaluateMany("x", values, expected);

  std::vector<Evaluator> clones;
  std::vector<PreparedExpression> copies;
  for (unsigned t = 0; t < THREADS; ++t) {
    clones.push_back(calc.Clone());
    copies.push_back(formula.CopyFor(clones.back()));
  }
  std::vector<std::vector<double>> results(THREADS, std::vector<double>(POINTS));
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      // Each thread walks the points from its own start, one evaluation at a time.
      for (std::size_t n = 0; n < POINTS; ++n) {
        const std::size_t i = (n + t * POINTS / THREADS) % POINTS;
        clones[t].SetVariable("x", values[i]);
        results[t][i] = copies[t].EvaluateNumber();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (unsigned t = 0; t < THREADS; ++t) {
    for (std::size_t i = 0; i < POINTS; ++i) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(results[t][i]),
                std::bit_cast<std::uint64_t>(expected[i]))
          << t << " " << i;
    }
  }
}

}  // namespace
}  // namespace vandrelcalc
