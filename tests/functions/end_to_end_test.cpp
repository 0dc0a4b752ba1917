// Functions end to end through GetExpressionValue: the grammar's argument lists, the
// rendering of the results, and the error numbers the host sees. The texts are canonical
// (lower case, no spaces), so the rewriting leaves them as they are.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "base/errors.hpp"
#include "vandrelcalc/evaluator.hpp"

namespace vandrelcalc {
namespace {

// What ErrorNumber() must give after an evaluation that reported nothing. It has nothing to do
// with the text "-1" in the result column, which is the truth value of a comparison such as
// comb(24,1)==24.
constexpr int NO_ERROR = -1;

// The result text and the error number are separate columns because a failed evaluation gives the
// text "Error" whatever went wrong; only the number tells a refused argument from an overflow.
struct ExpressionCase {
  const char* expression;
  const char* result;
  int error;  // ErrorNumber after the evaluation
};

// googletest prints a failing row through this operator, so the message shows the expression
// instead of a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& out, const ExpressionCase& c) { return out << c.expression; }

class FunctionExpressionTest : public ::testing::TestWithParam<ExpressionCase> {};

TEST_P(FunctionExpressionTest, Evaluates) {
  const ExpressionCase& c = GetParam();
  // A new instance for each row: the last completed list, the variables and the random sequence
  // outlive an evaluation, so a shared one would make the rows depend on their order.
  Evaluator calc;
  EXPECT_EQ(calc.Evaluate(c.expression), c.result);
  EXPECT_EQ(calc.ErrorNumber(), c.error);
}

// Inverse functions are pinned to one branch: arccot(-1) is 3π/4 and not -π/4, while arccsc(-1) is
// -π/2. The large negative arsh rows need care with cancellation, since x + sqrt(x*x + 1) is 0 in
// doubles at x = -100000000. Likewise th(800) is 1 although e^800 exceeds a double. The ends of
// arth differ on purpose in the error column: 1 gives ERR_UNKNOWN, -1 gives ERR_BAD_ARGUMENT. A
// logarithm slightly below 3 would make int(lg(1000)) give 2.
INSTANTIATE_TEST_SUITE_P(
    ArityPrincipalValuesAndExactness, FunctionExpressionTest,
    ::testing::Values(ExpressionCase{"sin(1,2)", "Error", ERR_BAD_ARGUMENT},
                      ExpressionCase{"fac(3,4)", "Error", ERR_BAD_ARGUMENT},
                      ExpressionCase{"arccot(1)", "0.785398163397448", NO_ERROR},
                      ExpressionCase{"arccot(0-1)", "2.35619449019234", NO_ERROR},
                      ExpressionCase{"arcsec(2)", "1.0471975511966", NO_ERROR},
                      ExpressionCase{"arcsec(1)", "0", NO_ERROR},
                      ExpressionCase{"arcsec(-1)", "3.14159265358979", NO_ERROR},
                      ExpressionCase{"arccsc(2)", "0.523598775598299", NO_ERROR},
                      ExpressionCase{"arccsc(0-1)", "-1.5707963267949", NO_ERROR},
                      ExpressionCase{"arcsec(0.5)", "Error", ERR_BAD_ARGUMENT},
                      ExpressionCase{"cov(1,2,3,4)", "5", NO_ERROR},
                      ExpressionCase{"std(1,2,3,4)", "2.23606797749979", NO_ERROR},
                      ExpressionCase{"cov(7)+std(7)", "0", NO_ERROR},
                      ExpressionCase{"arsh(0-50000000)", "-18.4206807439524", NO_ERROR},
                      ExpressionCase{"arsh(0-100000000)", "-19.1138279245123", NO_ERROR},
                      ExpressionCase{"sh(1/10000000000)", "1E-10", NO_ERROR},
                      ExpressionCase{"th(800)", "1", NO_ERROR},
                      ExpressionCase{"arcsin(2)", "Error", ERR_BAD_ARGUMENT},
                      ExpressionCase{"arch(0-2)", "Error", ERR_UNKNOWN},
                      ExpressionCase{"arth(1)", "Error", ERR_UNKNOWN},
                      ExpressionCase{"arth(0-1)", "Error", ERR_BAD_ARGUMENT},
                      ExpressionCase{"comb(24,1)==24", "-1", NO_ERROR},
                      ExpressionCase{"comb(30,15)==155117520", "-1", NO_ERROR},
                      ExpressionCase{"int(lg(1000))", "3", NO_ERROR},
                      ExpressionCase{"lg(0)", "Error", ERR_BAD_ARGUMENT}),
    [](const ::testing::TestParamInfo<ExpressionCase>& info) {
      // The expressions cannot serve as test names, which take only letters, digits and
      // underscores. The index follows the row order, so inserting a row renames those after it.
      return "Case" + std::to_string(info.index);
    });

// For sum(1/3)*3 the argument becomes 0.333333333333333 before the product, giving
// 0.999999999999999, while abs keeps the full double and gives 1. The row not(2.5)+not(3.5) fixes
// rounding of halves to the even number: 2 and 4, whose complements -3 and -5 add up to -8;
// rounding halves up would give -9. The argument 3000000000 does not fit 32 signed bits, hence the
// overflow. In sqr(16)+sqr(0-4) the first operand is fine, yet one bad operand fails the whole
// expression.
INSTANTIATE_TEST_SUITE_P(KeptBehaviour, FunctionExpressionTest,
                         ::testing::Values(
                             // The angle tests at the stored π, typed as its 15-digit text.
                             ExpressionCase{"sin(3.14159265358979)", "0", NO_ERROR},
                             ExpressionCase{"cos(3.14159265358979/2)", "0", NO_ERROR},
                             ExpressionCase{"tan(3.14159265358979/2)", "Inf", NO_ERROR},
                             ExpressionCase{"tan(0-3.14159265358979/2)", "-Inf", NO_ERROR},
                             ExpressionCase{"cot(0)", "Inf", NO_ERROR},
                             ExpressionCase{"cot(3.14159265358979)", "-Inf", NO_ERROR},
                             ExpressionCase{"csc(0)", "Inf", NO_ERROR},
                             ExpressionCase{"sec(0)", "1", NO_ERROR},
                             ExpressionCase{"sin(10000000000000000)", "Error", ERR_OVERFLOW},
                             ExpressionCase{"angtorad(180)", "3.14159265358979", NO_ERROR},
                             ExpressionCase{"arccos(0)==2*arctan(1)", "-1", NO_ERROR},
                             ExpressionCase{"arcsin(1)==3.14159265358979/2", "-1", NO_ERROR},
                             // List arguments pass through their texts, scalar ones do not.
                             ExpressionCase{"sum(1/3,1/3,1/3)", "0.999999999999999", NO_ERROR},
                             ExpressionCase{"sum(1/3)*3", "0.999999999999999", NO_ERROR},
                             ExpressionCase{"abs(1/3)*3", "1", NO_ERROR},
                             ExpressionCase{"sum(1,2,3)+prod(2,3,4)", "30", NO_ERROR},
                             ExpressionCase{"mean(1,2,3,4)", "2.5", NO_ERROR},
                             ExpressionCase{"max(3,7,7,2)-min(3,7,2)", "5", NO_ERROR},
                             ExpressionCase{"perm(5,2)+comb(5,2)", "30", NO_ERROR},
                             ExpressionCase{"perm(5,2,9)", "Error", ERR_BAD_ARGUMENT},
                             ExpressionCase{"comb(171,1)", "Error", ERR_OVERFLOW},
                             ExpressionCase{"fac(170)", "7.25741561530799E+306", NO_ERROR},
                             ExpressionCase{"fac(171)", "Error", ERR_OVERFLOW},
                             ExpressionCase{"fac(2.5)", "Error", ERR_BAD_ARGUMENT},
                             ExpressionCase{"sum(10^308,10^308)", "Error", ERR_OVERFLOW},
                             ExpressionCase{"iif(1,10,20)+iif(0,1,2)", "12", NO_ERROR},
                             // The whole list is evaluated before the choice.
                             ExpressionCase{"iif(0,ln(0-1),2)", "Error", ERR_BAD_ARGUMENT},
                             ExpressionCase{"iif(1,2)", "Error", ERR_BAD_ARGUMENT},
                             ExpressionCase{"short(2.999,2)", "2.99", NO_ERROR},
                             ExpressionCase{"short(0-2.999,2)", "-2.99", NO_ERROR},
                             ExpressionCase{"short(2/3)", "0.66666", NO_ERROR},
                             ExpressionCase{"short(1,2,3)", "Error", ERR_BAD_ARGUMENT},
                             ExpressionCase{"not(2.5)+not(3.5)", "-8", NO_ERROR},
                             ExpressionCase{"not(3000000000)", "Error", ERR_OVERFLOW},
                             ExpressionCase{"sqr(-4)", "Error", ERR_BAD_ARGUMENT},
                             ExpressionCase{"sqr(16)+sqr(0-4)", "Error", ERR_BAD_ARGUMENT},
                             ExpressionCase{"exp(710)", "Error", ERR_OVERFLOW},
                             ExpressionCase{"sin(cos(0)-1)+ln(exp(2))", "2", NO_ERROR},
                             ExpressionCase{"rnd(1)<1", "-1", NO_ERROR}),
                         [](const ::testing::TestParamInfo<ExpressionCase>& info) {
                           // Indices start at 0 again here; the KeptBehaviour prefix keeps these
                           // names apart from the other suite's.
                           return "Case" + std::to_string(info.index);
                         });

// A function name without its group: the grammar reports ERR_SYNTAX and still applies the
// function, to the list completed before it.
TEST(FunctionWithoutGroupTest, AppliesToPreviousList) {
  Evaluator calc;
  // The group (1,2,3) is complete by the time sum is reached, so sum reads it and gives 6. The
  // assignment goes through despite the syntax error, which is why the stored value is checked as
  // well as the result.
  EXPECT_EQ(calc.Evaluate("(1,2,3),a=sum"), "Error");
  EXPECT_EQ(calc.ErrorNumber(), ERR_SYNTAX);
  EXPECT_EQ(calc.GetVariableValue("a"), "6");
}

TEST(FunctionWithoutGroupTest, ScalarSeesPreviousListsCount) {
  Evaluator calc;
  // The previous list has two items, so sin refuses it just as it refuses sin(1,2). Two errors are
  // reported, and ErrorNumber() gives the later one.
  EXPECT_EQ(calc.Evaluate("(1,2)+sin"), "Error");
  EXPECT_EQ(calc.ErrorNumber(), ERR_BAD_ARGUMENT);  // after ERR_SYNTAX
}

TEST(FunctionWithoutGroupTest, ListSurvivesTheEvaluation) {
  Evaluator calc;
  EXPECT_EQ(calc.Evaluate("sum(4,5)"), "9");
  EXPECT_EQ(calc.Evaluate("b=sum"), "Error");
  EXPECT_EQ(calc.ErrorNumber(), ERR_SYNTAX);
  // Both {4, 5} and a one-item top-level list {9} add up to 9, so this shows that a list survived,
  // not which of the two it was.
  EXPECT_EQ(calc.GetVariableValue("b"), "9");
}

TEST(FunctionWithoutGroupTest, NoListYetReportsUnknown) {
  Evaluator fresh;
  // With no completed list to read, applying the function fails after the syntax error, and the
  // failure's number is the one that remains.
  EXPECT_EQ(fresh.Evaluate("sin"), "Error");
  EXPECT_EQ(fresh.ErrorNumber(), ERR_UNKNOWN);

  // The first instance has been through an evaluation and holds a list by now, so this case needs
  // another new one.
  Evaluator calc;
  EXPECT_EQ(calc.Evaluate("c=sum"), "Error");
  EXPECT_EQ(calc.ErrorNumber(), ERR_UNKNOWN);
  // An unknown name would read as an empty text, so "0" shows that c was created even though sum
  // failed.
  EXPECT_EQ(calc.GetVariableValue("c"), "0");
  // That evaluation still completed its top-level list, so now there is one to read.
  EXPECT_EQ(calc.Evaluate("sin"), "Error");
  // The list now present has one item, which sin accepts, so no later error replaces the syntax
  // error.
  EXPECT_EQ(calc.ErrorNumber(), ERR_SYNTAX);
}

// "rnd" keeps its sequence across the evaluations of one instance.
TEST(RandomExpressionTest, SequenceIsPerInstance) {
  Evaluator first;
  Evaluator second;
  const std::string a = first.Evaluate("rnd(1)");
  // An argument of 0 repeats the last number without advancing the sequence; a positive one, as in
  // the next call, draws a new number.
  EXPECT_EQ(first.Evaluate("rnd(0)"), a);
  const std::string b = first.Evaluate("rnd(1)");
  EXPECT_NE(b, a);
  // Each instance begins at the same point, and the draws made by the first have not moved the
  // second.
  EXPECT_EQ(second.Evaluate("rnd(1)"), a);
  // The instances stand at different places here, two draws against one, so equal results show
  // that a negative argument sets the number by itself, whatever was drawn before.
  EXPECT_EQ(first.Evaluate("rnd(0-7)"), second.Evaluate("rnd(0-7)"));
}

}  // namespace
}  // namespace vandrelcalc
