// Failures of the operators and functions inside an evaluation: each is reported at its
// operator or function name, leaves the value its rule leaves, and the evaluation goes
// on; the same through GetExpressionValue and a prepared expression.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.hpp"
#include "support/test_support.hpp"
#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc {
namespace {

using Errors = std::vector<DiagnosticError>;
DiagnosticError E(int number, std::size_t start, std::size_t end, bool shown = false,
                  const char* hint = "") {
  return {static_cast<std::int16_t>(number), start, end, shown, Utf8ToUtf16(hint)};
}

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

struct FailureCase {
  const char* exp;
  Errors errors;                                       // every report, in order
  std::vector<std::pair<const char*, double>> values;  // variables afterwards
};

const FailureCase CASES[] = {
    // Inside an argument list: the failed "^" leaves 2, and the sum goes on with it.
    {"a=sum(1, 2^5000, 3)", {E(6, 10, 11, true)}, {{"a", 6}}},
    // A function's failure leaves its argument for the function around it.
    {"b=sum(fac(171), 1)", {E(6, 6, 9, true)}, {{"b", 172}}},
    // In a nested group; what follows the group is still computed.
    {"c=((2^5000)+1)*2, d=c+1", {E(6, 5, 6, true)}, {{"c", 6}, {"d", 7}}},
    // A failure, then a domain error: the box shows the failure, ErrorNumber the error.
    {"w=((0^(0-1))+1)/0", {E(9, 5, 6, true), E(5, 15, 16, false, "division by zero")}, {{"w", 1}}},
    // Bit-wise operands outside 32 bits, either side; halves round to the even neighbour,
    // so 2147483647.5 is out of range and 2147483646.5 is not.
    {"f=3000000000&1", {E(6, 12, 13, true)}, {{"f", 3e9}}},
    {"g=1|3000000000", {E(6, 3, 4, true)}, {{"g", 1}}},
    {"h=2147483647.5!0", {E(6, 14, 15, true)}, {{"h", 2147483647.5}}},
    {"i=2147483646.5~0", {}, {{"i", -2147483647}}},
    // The factorial beyond 32 bits and beyond the double range.
    {"n=fac(3000000000)+fac(171)", {E(6, 2, 5, true), E(6, 18, 21)}, {{"n", 3000000171}}},
    // "+", "-", "*" and "/" leave their IEEE result; inf - inf is an invalid operation.
    {"r=10^308*10, s=r-r, 0", {E(6, 8, 9, true), E(6, 16, 17)}, {{"r", INF}, {"s", NOT_A_NUMBER}}},
    // Every "^" from the tenth on overflows, each at its own place.
    {"2^2^2^2^2^2^2^2^2^2^2^2", {E(6, 19, 20, true), E(6, 21, 22)}, {}},
    // Many failures of every kind: each leaves its value and the evaluation goes on.
    {"p=0^(0-1)+2^5000+sum(10^308,10^308)+1/0",
     {E(9, 3, 4, true), E(6, 11, 12), E(6, 17, 20), E(5, 37, 38, false, "division by zero")},
     {{"p", 1e308}}},
};

bool SameValue(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

void ExpectOutcome(const FailureCase& c, const Evaluator& evaluator, const std::string& result,
                   const testing::RecordingDisplay& display, std::size_t boxes_before) {
  EXPECT_EQ(evaluator.LastDiagnostic().errors, c.errors);
  for (const auto& [name, value] : c.values) {
    const std::optional<double> stored = evaluator.VariableNumber(name);
    ASSERT_TRUE(stored.has_value()) << name;
    EXPECT_TRUE(SameValue(*stored, value)) << name << " is " << *stored;
  }
  if (c.errors.empty()) {
    EXPECT_FALSE(evaluator.ErrorCaptured());
    EXPECT_EQ(display.boxes.size(), boxes_before);
    return;
  }
  EXPECT_EQ(result, "Error");
  EXPECT_EQ(evaluator.NumericalResult(), 0.0);
  EXPECT_EQ(evaluator.ErrorNumber(), c.errors.back().number);
  ASSERT_EQ(display.boxes.size(), boxes_before + 1);  // only the first error is shown
  EXPECT_EQ(display.boxes.back().text,
            ErrorBoxText(static_cast<ErrorCode>(c.errors.front().number)));
}

TEST(Failures, ReportedWhereTheyHappenAndTheEvaluationGoesOn) {
  for (const FailureCase& c : CASES) {
    SCOPED_TRACE(c.exp);
    testing::RecordingDisplay display;
    Evaluator evaluator;
    evaluator.SetErrorDisplay(&display);
    const std::string result = evaluator.Evaluate(c.exp);
    ExpectOutcome(c, evaluator, result, display, 0);
  }
}

TEST(Failures, APreparedExpressionFailsAsTheOneShotDoes) {
  for (const FailureCase& c : CASES) {
    SCOPED_TRACE(c.exp);
    testing::RecordingDisplay display;
    Evaluator evaluator;
    evaluator.SetErrorDisplay(&display);
    PreparedExpression prepared = evaluator.Prepare(std::string_view{c.exp});
    // The first run creates the variables through the grammar, the second runs the
    // compiled program.
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE(run);
      const std::size_t boxes_before = display.boxes.size();
      const std::string result = prepared.EvaluateUtf8();
      ExpectOutcome(c, evaluator, result, display, boxes_before);
    }
  }
}

}  // namespace
}  // namespace vandrelcalc
