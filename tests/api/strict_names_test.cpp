// Strict names: a variable read before anything defined it is error 4 and stays uncreated,
// through the one-shot evaluation, a prepared expression (grammar and program) and
// EvaluateMany alike.
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/errors.hpp"
#include "vandrelcalc/diagnostic.hpp"
#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc {
namespace {

// radius = 2 set by the host, rate a host constant.
Evaluator StrictCalculator() {
  Evaluator calc;
  calc.SetStrictNames(true);
  calc.SetVariable("radius", 2);
  calc.DefineConstant("rate", 0.5);
  return calc;
}

struct StrictRow {
  const char* text;
  const char* result;
  int error;
  std::size_t start;  // of the first error
  std::size_t end;
  const char* hint;
  std::vector<const char*> created;  // variables the evaluation creates
  std::vector<const char*> absent;   // names that stay undefined
};

const StrictRow STRICT_ROWS[] = {
    {"3.14*raduis^2", "Error", ERR_UNDEFINED, 5, 11, "raduis is not defined", {}, {"raduis"}},
    {"radius*rate + pi", "4.14159265358979", -1, 0, 0, "", {}, {}},
    {"RADIUS * 3", "6", -1, 0, 0, "", {}, {}},
    {" Raduis + 1", "Error", ERR_UNDEFINED, 1, 7, "Raduis is not defined", {}, {"raduis"}},
    {"q", "Error", ERR_UNDEFINED, 0, 1, "q is not defined", {}, {"q"}},
    {"x = 5", "5", -1, 0, 0, "", {"x"}, {}},
    {"y = 2, y*3", "6", -1, 0, 0, "", {"y"}, {}},
    {"sum(z = 1, z + radius)", "4", -1, 0, 0, "", {"z"}, {}},
    // Read before it is assigned: nothing is created by an evaluation that failed.
    {"x = x + 1", "Error", ERR_UNDEFINED, 4, 5, "x is not defined", {}, {"x"}},
    {"a = 1/0", "Error", ERR_BAD_ARGUMENT, 5, 6, "division by zero", {}, {"a"}},
    {"b = 1, c = d", "Error", ERR_UNDEFINED, 11, 12, "d is not defined", {"b"}, {"c", "d"}},
    {"sin(w)", "Error", ERR_UNDEFINED, 4, 5, "w is not defined", {}, {"w"}},
};

void ExpectRow(Evaluator& calc, const StrictRow& row, const std::string& result,
               const Diagnostic& diagnostic, const char* how) {
  EXPECT_EQ(result, row.result) << how << row.text;
  EXPECT_EQ(calc.ErrorNumber(), row.error) << how << row.text;
  if (row.error >= 0) {
    ASSERT_FALSE(diagnostic.empty()) << how << row.text;
    EXPECT_EQ(diagnostic.first().start, row.start) << how << row.text;
    EXPECT_EQ(diagnostic.first().end, row.end) << how << row.text;
    EXPECT_EQ(Utf16ToUtf8(diagnostic.first().hint), row.hint) << how << row.text;
  }
  for (const char* name : row.created) EXPECT_TRUE(calc.VariableNumber(name)) << how << name;
  for (const char* name : row.absent) EXPECT_FALSE(calc.VariableNumber(name)) << how << name;
}

TEST(StrictNames, AReadOfAnUndefinedNameIsErrorFourAtTheName) {
  for (const StrictRow& row : STRICT_ROWS) {
    Evaluator calc = StrictCalculator();
    const std::string result = calc.Evaluate(row.text);
    ExpectRow(calc, row, result, calc.LastDiagnostic(), "one-shot: ");
  }
}

TEST(StrictNames, PreparedRunsAnswerAsTheOneShotDoesOnEveryRun) {
  // The first run of a text whose names do not all exist is read by the grammar; once they
  // exist the program runs. Each run must answer as a one-shot evaluation at that moment.
  for (const StrictRow& row : STRICT_ROWS) {
    Evaluator calc = StrictCalculator();
    PreparedExpression prepared = calc.Prepare(row.text);
    for (const char* how : {"first run: ", "second run: "}) {
      const std::string result = prepared.EvaluateUtf8();
      ExpectRow(calc, row, result, prepared.LastDiagnostic(), how);
    }
  }
}

TEST(StrictNames, AnUndefinedNameFailsUntilSomethingDefinesIt) {
  Evaluator calc = StrictCalculator();
  PreparedExpression area = calc.Prepare("pi*r^2");
  EXPECT_EQ(area.EvaluateUtf8(), "Error");
  EXPECT_EQ(calc.ErrorNumber(), ERR_UNDEFINED);
  EXPECT_EQ(area.EvaluateNumber(), 0);
  EXPECT_EQ(calc.ErrorNumber(), ERR_UNDEFINED);
  EXPECT_EQ(calc.VarsListUtf8(), "radius\t=\t2\r\n");
  calc.SetVariable("r", 1);
  EXPECT_EQ(area.EvaluateUtf8(), "3.14159265358979");
  EXPECT_EQ(calc.Evaluate("r = 2"), "2");
  EXPECT_EQ(area.EvaluateUtf8(), "12.5663706143592");
  // Cleared, the names are undefined again: the program's slots are not trusted.
  calc.ClearVarList();
  EXPECT_EQ(area.EvaluateUtf8(), "Error");
  EXPECT_EQ(calc.ErrorNumber(), ERR_UNDEFINED);
}

TEST(StrictNames, EvaluateManyDefinesItsVariableAndNoOther) {
  Evaluator calc = StrictCalculator();
  const std::vector<double> values{1, 2, 3};
  std::vector<double> results(3);
  bool errors[3] = {};
  calc.Prepare("t*k").EvaluateMany("t", values, results, errors);
  EXPECT_EQ(results, (std::vector<double>{0, 0, 0}));
  EXPECT_TRUE(errors[0] && errors[1] && errors[2]);
  EXPECT_FALSE(calc.VariableNumber("k"));
  EXPECT_EQ(calc.VariableNumber("t"), 3);
  calc.Prepare("t*radius").EvaluateMany("t", values, results, errors);
  EXPECT_EQ(results, (std::vector<double>{2, 4, 6}));
  EXPECT_FALSE(errors[0] || errors[1] || errors[2]);
}

TEST(StrictNames, OffByDefaultAndOffAgainANameIsANewVariable) {
  Evaluator calc;
  EXPECT_FALSE(calc.StrictNames());
  EXPECT_EQ(calc.Evaluate("3.14*raduis^2"), "0");
  EXPECT_EQ(calc.VariableNumber("raduis"), 0);
  calc.SetStrictNames(true);
  EXPECT_TRUE(calc.StrictNames());
  EXPECT_EQ(calc.Evaluate("raduis + other"), "Error");
  EXPECT_EQ(calc.LastDiagnostic().errors.size(), 1u);  // raduis exists: only other
  calc.SetStrictNames(false);
  PreparedExpression prepared = calc.Prepare("other + 1");
  EXPECT_EQ(prepared.EvaluateUtf8(), "1");
  EXPECT_EQ(calc.VariableNumber("other"), 0);
}

TEST(StrictNames, CannotChangeDuringAnEvaluation) {
  Evaluator calc;
  calc.DefineFunction("flip", 0, 0, [&calc](std::span<const double>) {
    calc.SetStrictNames(true);  // throws: the host's failure is error 9
    return HostResult::Of(1);
  });
  EXPECT_EQ(calc.Evaluate("flip() + v"), "Error");
  EXPECT_EQ(calc.ErrorNumber(), ERR_UNKNOWN);
  EXPECT_FALSE(calc.StrictNames());
}

TEST(StrictNames, ErrorFourSpeaksOfANameNeverDefined) {
  EXPECT_EQ(ErrorMessage(ERR_UNDEFINED, MessageLanguage::English),
            u"a name that was never defined");
}

}  // namespace
}  // namespace vandrelcalc
