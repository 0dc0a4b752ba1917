// Loosely typed texts evaluated through the public Evaluator: folding, rewriting and
// literals end to end, with the result text, the error number and the Exp handed back.
#include <gtest/gtest.h>

#include <string>

#include "base/limits.hpp"
#include "rewrite_harness.hpp"
#include "vandrelcalc/evaluator.hpp"

namespace vandrelcalc::testing {
namespace {

// Also the reset value for the error recorder. It can't be 0, which is an error number of its own.
constexpr int NONE = -1;

struct HostCase {
  std::string text;
  std::string result;
  int error = NONE;      // ErrorNumber afterwards
  std::string returned;  // Exp as the host gets it back
};

// gtest finds this by argument-dependent lookup, so it must stay in HostCase's namespace. Visible
// keeps control characters readable in a failure message.
void PrintTo(const HostCase& c, std::ostream* os) { *os << Visible(Utf8ToUtf16(c.text)); }

class HostText : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostText, EvaluatesEndToEnd) {
  const HostCase& c = GetParam();
  // Fresh for each row, so a variable one row assigns can't reach the next.
  Evaluator calc;
  std::string exp = c.text;
  EXPECT_EQ(calc.GetExpressionValue(exp), c.result);
  EXPECT_EQ(calc.ErrorNumber(), c.error);
  EXPECT_EQ(Visible(Utf8ToUtf16(exp)), Visible(Utf8ToUtf16(c.returned)));
  // A fresh instance has no earlier number to clear; HostRefusal checks the clearing after a 7.
  if (c.error != NONE && c.result == "Error") {
    EXPECT_EQ(calc.NumericalResult(), 0.0);
  }
}

HostCase Value(std::string text, std::string result) {
  std::string returned = text;
  return {std::move(text), std::move(result), NONE, std::move(returned)};
}
HostCase Refused(std::string text, int error) {
  std::string returned = text;
  return {std::move(text), "Error", error, std::move(returned)};
}

// Power binds tighter than a leading sign, so -2^2 is -(2^2) = -4, but a sign after an operator
// belongs to its number: 3*-2^2 is 3*(-2)^2 = 12. True is -1, all bits set, so True And 5 keeps 5;
// 6 eqv 3 flips 6 xor 3, so 5 becomes -6.
INSTANTIATE_TEST_SUITE_P(
    LooselyTyped, HostText,
    ::testing::Values(Value("1 +\t2\r\n* 3", "7"), Value("-2^2", "-4"), Value("3*-2^2", "12"),
                      Value("(-1)", "-1"), Value("+5", "5"), Value("2 MOD 3", "2"),
                      Value("7 div 2", "3"), Value("6 AND 3", "2"), Value("6 Or 3", "7"),
                      Value("6 xor 3", "5"), Value("6 eqv 3", "-6"), Value("TRUE", "-1"),
                      Value("false", "0"), Value("True And 5", "5"),
                      Value("2*PI", "6.28318530717958"), Value("E", "2.71828182845905"),
                      Value("pi == 3.14159265358979", "-1"), Value("X = 4 , x * 2", "8"),
                      Value("in\tf + 1", "1")));

INSTANTIATE_TEST_SUITE_P(FullWidth, HostText,
                         ::testing::Values(HostCase{"１＋２", "3", NONE, "1+2"},
                                           HostCase{"１。５＋１", "2.5", NONE, "1.5+1"},
                                           HostCase{"１＋\u3000２", "3", NONE, "1+ 2"},
                                           HostCase{"２＊ｐｉ", "6.28318530717958", NONE, "2*pi"},
                                           HostCase{"１＋２‘note", "3", NONE, "1+2"}));

// A literal stays one unit beside other operators: 6/2e1 is 6/20 = 0.3 and not 6/2*10 = 30, and
// 2^1e1 is 2^10 and not 20. In x2e1 the digits belong to a name, which is unset and counts as 0.
INSTANTIATE_TEST_SUITE_P(ExponentLiterals, HostText,
                         ::testing::Values(Value("2e3", "2000"), Value("1.5E+20/1e20", "1.5"),
                                           Value("6/2e1", "0.3"), Value("2^1e1", "1024"),
                                           Value("1/1.5E-07", "6666666.66666667"),
                                           Value("1.5E-07", "1.5E-07"), Value("-1E+20", "-1E+20"),
                                           Value("x2e1 + 1", "1"),
                                           HostCase{"1e400", "Error", ERR_OVERFLOW, "1e400"}));

// The cut drops the apostrophe and what follows but keeps the blank before it, also when the text
// is refused. A text that is only a comment comes back whole.
INSTANTIATE_TEST_SUITE_P(Comments, HostText,
                         ::testing::Values(HostCase{"1+2 ' three", "3", NONE, "1+2 "},
                                           HostCase{"  ' note", "VandrelCalc Note Line", NONE,
                                                    "  ' note"},
                                           HostCase{"2(3) ' bad", "Error", ERR_SYNTAX, "2(3) "}));

// A number or closing bracket directly before a bracket or name is refused, not multiplied. 1eqv0
// fails where 6 eqv 3 works, because an e right after a digit starts an exponent.
INSTANTIATE_TEST_SUITE_P(
    Refusals, HostText,
    ::testing::Values(Refused("2(3)", ERR_SYNTAX), Refused("(2)sin(1)", ERR_SYNTAX),
                      Refused("(1+1)sqrt(4)", ERR_SYNTAX), Refused("((1)", ERR_PARENS),
                      Refused("\t", ERR_EMPTY), Refused("\r\n  \t", ERR_EMPTY),
                      Refused("2x", ERR_UNDEFINED), Refused("pi = 3", ERR_CONST_ASSIGN),
                      Refused("x * inf", ERR_CONST_ASSIGN), Refused("1+ eps", ERR_CONST_ASSIGN),
                      Refused("a b", ERR_BAD_NAME), Refused("x$", ERR_BAD_NAME),
                      Refused("1eqv0", ERR_BAD_ARGUMENT),
                      // The box shows the literal's error; the number is the later one.
                      Refused("2ex", ERR_UNDEFINED)));

TEST(HostRefusal, ShowsTheFirstErrorAndKeepsTheListing) {
  Evaluator calc;
  FirstErrorRecorder box;
  calc.SetErrorDisplay(&box);
  ASSERT_EQ(calc.Evaluate("a = 2"), "2");
  const std::u16string listing = calc.VarsList();
  // Leaves a non-zero number behind, so the 0.0 below must come from the refusal.
  ASSERT_EQ(calc.Evaluate("7"), "7");

  EXPECT_EQ(calc.Evaluate("2ex + b"), "Error");
  EXPECT_EQ(box.first, ERR_BAD_ARGUMENT);
  EXPECT_EQ(calc.ErrorNumber(), ERR_UNDEFINED);
  EXPECT_EQ(calc.NumericalResult(), 0.0);
  EXPECT_EQ(calc.VarsList(), listing);  // not rebuilt: the grammar never ran
  EXPECT_EQ(calc.GetVariableValue(std::u16string_view{u"b"}), u"");

  box.first = NONE;
  std::string tab = "\t";
  EXPECT_EQ(calc.GetExpressionValue(tab), "Error");
  EXPECT_EQ(box.first, ERR_EMPTY);
  EXPECT_EQ(calc.ErrorNumber(), ERR_EMPTY);
  EXPECT_EQ(tab, "\t");
  EXPECT_EQ(calc.VarsList(), listing);
}

// Only the text without spaces, TABs and CR LF pairs is bounded: 1, 40,000 spaces and +1
// is 2, and a text of 32,768 characters without layout fails the call.
TEST(HostRefusal, AnOverlongTextFailsTheCall) {
  Evaluator calc;
  std::string exp = "1" + std::string(40000, ' ') + "+1";
  EXPECT_EQ(calc.GetExpressionValue(exp), "2");
  // The loop adds two characters at a time to this one, so the length ends at 32,767 exactly:
  // 16,383 additions, which sum to 16384.
  std::string ones = "1";
  while (ones.size() < MAX_TEXT_LENGTH) ones += "+1";
  exp = ones;
  EXPECT_EQ(calc.GetExpressionValue(exp), "16384");
  // One digit more makes the first number 11 and leaves the text well formed, so only its length
  // can fail the call.
  exp = "1" + ones;
  try {
    calc.GetExpressionValue(exp);
    ADD_FAILURE() << "the call did not fail";
  } catch (const CallFailed& failure) {
    EXPECT_TRUE(failure.is_overflow());
  }
}

// A literal that stands on its own brings two groups of its own: inside 498 groups it
// still evaluates, inside 499 it passes the nesting bound.
TEST(HostLiteral, ItsGroupsCountTowardTheNestingBound) {
  Evaluator calc;
  const auto nested = [](std::size_t depth) {
    std::string text(depth, '(');
    text += "2e1";
    return text.append(depth, ')');
  };
  EXPECT_EQ(calc.Evaluate(nested(498)), "20");
  // 499 + 2 groups pass a bound of 500. Unlike an overlong text this is an ordinary error result,
  // not a thrown CallFailed.
  EXPECT_EQ(calc.Evaluate(nested(499)), "Error");
  EXPECT_EQ(calc.ErrorNumber(), ERR_OVERFLOW);
}

TEST(HostCanonicalText, TheWorkedExampleWrapsItsLiteral) {
  RewriteRunner runner;
  const reference::Outcome outcome = runner.Rewrite(u"2 MOD 3 + Sqrt(1.5E+2)*PI");
  // MOD becomes %, Sqrt becomes sqr and PI its digits. The literal's outer parentheses keep it one
  // operand, and the inner ones hold the signed exponent.
  EXPECT_EQ(outcome.text, u"2%3+sqr((1.5*(10^+2)))*3.14159265358979");
  EXPECT_FALSE(outcome.errors.captured);
}

}  // namespace
}  // namespace vandrelcalc::testing
