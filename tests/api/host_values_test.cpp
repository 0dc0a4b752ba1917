// Values in and out as doubles: SetVariable's names, VariableNumber and RawResult.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "api/variable_names.hpp"
#include "base/errors.hpp"
#include "normalise/rewrite.hpp"
#include "support/test_support.hpp"

namespace vandrelcalc {
namespace {

using testing::U16;

// Turns the outcome into a value, so a table row can check acceptance and failure kind alike:
// nullopt means the name was taken. An exception other than CallFailed is not caught here and
// fails the test.
std::optional<FailureKind> SetVariableFailure(Evaluator& calc, const char* name, double v) {
  try {
    calc.SetVariable(name, v);
    return std::nullopt;
  } catch (const CallFailed& failure) {
    return failure.kind();
  }
}

TEST(HostValues, NamesAreTakenAsAnExpressionTakesThem) {
  struct Row {
    const char* name;
    bool accepted;
  };
  const Row rows[] = {
      {"x", true},     {"  Rate_2 ", true}, {"_a", true},    {"ｘ１", true},
      {"x2e", false},  {"e2", true},        {"order", true}, {"x_and", true},
      {"", false},     {"   ", false},      {"2x", false},   {"_", false},
      {"__1", false},  {"a b", false},      {"a.b", false},  {"x$", false},
      {"sin", false},  {"sqrt", false},     {"SIN", false},  {"pi", false},
      {"e", false},    {"true", false},     {"inf", false},  {"eps", false},
      {"and", false},  {"x1and", false},    {"or_", true},   {"x2e5", false},
      {"x2ey", false}, {"X2E5", false},     {"中", false},   {"radtoang}{sh", false},
  };
  for (const Row& row : rows) {
    Evaluator calc;
    const std::optional<FailureKind> failure = SetVariableFailure(calc, row.name, 1.5);
    EXPECT_EQ(!failure.has_value(), row.accepted) << row.name;
    if (failure) {
      EXPECT_EQ(*failure, FailureKind::InvalidArgument) << row.name;
      EXPECT_EQ(calc.Evaluate("1"), "1");
      EXPECT_EQ(calc.VarsListUtf8(), "") << row.name;  // nothing changed
    } else {
      // The expression reads the same variable back.
      std::string folded = Utf16ToUtf8(*HostVariableName(U16(row.name)));
      EXPECT_EQ(calc.Evaluate(folded + "*2"), "3") << row.name;
    }
  }
}

// Every name HostVariableName accepts is one the rewriting leaves alone, with an operator
// after it, and the scanner reads as one variable; every other name of letters, digits
// and "_" is not.
TEST(HostValues, AcceptedNamesAreExactlyThoseTheLanguageReadsBack) {
  const std::u16string pieces[] = {u"a", u"e", u"x",   u"and", u"or", u"mod",  u"pi", u"2",
                                   u"5", u"_", u"sin", u"e5",  u"h",  u"sqrt", u"in", u"f"};
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    std::u16string name;
    const int count = 1 + static_cast<int>(random() % 3);
    for (int k = 0; k < count; ++k) name += pieces[random() % std::size(pieces)];
    ErrorSink errors;
    errors.Settings.ErrorShowEnabled = false;
    std::u16string canonical;
    RewriteExpression(name + u"+1", errors, canonical);
    const bool read_back = !errors.ErrorCaptured && canonical == name + u"+1" &&
                           !IsFunctionName(name) && !IsNumberChar(name[0]);
    EXPECT_EQ(HostVariableName(name).has_value(), read_back) << Utf16ToUtf8(name);
  }
}

TEST(HostValues, ValuesCrossExactly) {
  Evaluator calc;
  const double third = 1.0 / 3;
  calc.SetVariable("x", third);
  // The lookup folds its argument as SetVariable does: " X " loses its spaces and its capital and
  // finds x.
  EXPECT_EQ(calc.VariableNumber(" X "), third);
  EXPECT_EQ(calc.Evaluate("x*3"), "1");
  EXPECT_EQ(calc.RawResult(), third * 3);
  // Values that no expression could return as a result are still accepted from the host and come
  // back as they were.
  calc.SetVariable("big", INFINITY);
  calc.SetVariable("nan", std::nan(""));
  EXPECT_EQ(calc.VariableNumber("big"), INFINITY);
  EXPECT_TRUE(std::isnan(*calc.VariableNumber("nan")));
  EXPECT_FALSE(calc.VariableNumber("nothing").has_value());
  // The listing shows the changes at the next evaluation.
  EXPECT_EQ(calc.VarsListUtf8(), "x\t=\t0.333333333333333\r\n");
  EXPECT_EQ(calc.Evaluate("1e-20"), "0");
  EXPECT_EQ(calc.RawResult(), 1e-20);  // before the rendering rules
  EXPECT_EQ(calc.VarsListUtf8(), "x\t=\t0.333333333333333\r\nbig\t=\tINF\r\nnan\t=\tNAN\r\n");
}

// The variables as they are now, in the order they were created, with their exact values:
// also those set since the last evaluation, which the listing shows only after the next.
TEST(HostValues, VariablesAreListedInTheirOrderWithExactValues) {
  Evaluator calc;
  EXPECT_TRUE(calc.Variables().empty());
  calc.Evaluate("b = 1/3, a = 2");
  calc.SetVariable("ＺＥＴＡ", -0.0);
  calc.SetVariable("b", 7);
  const std::vector<Evaluator::Variable> variables = calc.Variables();
  ASSERT_EQ(variables.size(), 3u);
  EXPECT_EQ(variables[0].name, "b");
  EXPECT_EQ(variables[0].value, 7.0);
  EXPECT_EQ(variables[1].name, "a");
  EXPECT_EQ(variables[2].name, "zeta");
  EXPECT_TRUE(std::signbit(variables[2].value));
  EXPECT_EQ(calc.VarsListUtf8(), "b\t=\t0.333333333333333\r\na\t=\t2\r\n");  // a snapshot
  calc.ClearVarList();
  EXPECT_TRUE(calc.Variables().empty());
}

TEST(HostValues, RawResultIsNaNWhenTheRenderingWasNotReached) {
  Evaluator calc;
  const char* early[] = {"", "' note", "a b", "\r1"};
  for (const char* text : early) {
    // Leaves a raw result of 2 behind, so the NaN below must come from the evaluation that stopped
    // early and not from the instance's initial state.
    calc.Evaluate("2");
    calc.Evaluate(text);
    EXPECT_TRUE(std::isnan(calc.RawResult())) << text;
  }
  calc.Evaluate("1/0");  // reached the rendering, with an error
  // The failed division leaves its left operand, 1, as the raw value, although the evaluation
  // counts as an error.
  EXPECT_EQ(calc.RawResult(), 1.0);
  EXPECT_EQ(calc.Evaluate("10^300*10^300"), "Error");
  EXPECT_EQ(calc.RawResult(), INFINITY);
}

TEST(HostValues, TheNameListBoundRefusesNewNamesAndChangesNothing) {
  Evaluator calc;
  std::string name(MAX_TEXT_LENGTH - 2, 'a');  // "{" name "}" fills the list
  calc.SetVariable(name, 1);
  // The first name has used up the whole list, so even a one-letter name with its braces no longer
  // fits. The refusal is an Overflow, unlike the InvalidArgument of a malformed name.
  EXPECT_EQ(SetVariableFailure(calc, "b", 2), FailureKind::Overflow);
  EXPECT_FALSE(calc.VariableNumber("b").has_value());
  calc.SetVariable(name, 3);  // an existing name still takes values
  EXPECT_EQ(calc.VariableNumber(name), 3.0);
}

}  // namespace
}  // namespace vandrelcalc
