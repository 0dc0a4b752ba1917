// Hints: what is wrong at an error's span, worked out from the text and the host's words.
#include <gtest/gtest.h>

#include <string>

#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc {
namespace {

struct HintCase {
  const char* exp;
  int number;  // of the first error
  const char* hint;
};

std::string FirstHint(Evaluator& evaluator, const char* exp, int number) {
  evaluator.Evaluate(exp);
  const Diagnostic diagnostic = evaluator.LastDiagnostic();
  if (diagnostic.empty()) return "(no error)";
  EXPECT_EQ(diagnostic.first().number, number);
  return Utf16ToUtf8(diagnostic.first().hint);
}

TEST(Hints, SayWhatIsWrongAtTheSpan) {
  const HintCase cases[] = {
      // Another language's spelling first, then whether the opt-in extras have the name.
      {"floor(2.7)", 0, "floor is not a function; did you mean int? (floor comes with the opt-in extras)"},
      {"trunc(2.7)", 0, "trunc is not a function; did you mean fix? (trunc comes with the opt-in extras)"},
      {"asin(0.5)", 0, "asin is not a function; did you mean arcsin? (asin comes with the opt-in extras)"},
      {"1 + SINH(1)", 0, "SINH is not a function; did you mean sh? (sinh comes with the opt-in extras)"},
      {"log10(100)", 0, "log10 is not a function; did you mean lg? (log is ln here) (log10 comes with the opt-in extras)"},
      {"pow(2,3)", 0, "pow is not a function; the power is written a^b (pow comes with the opt-in extras)"},
      {"round(2.5)", 0, "round is not a function; it comes with the opt-in extras"},
      {"atan2(1,1)", 0, "atan2 is not a function; it comes with the opt-in extras"},
      {"asinh(1)", 0, "asinh is not a function; did you mean arsh?"},
      // Else the nearest built-in name, aliases included, within an edit or two.
      {"sinx(1)", 0, "sinx is not a function; did you mean sin?"},
      {"sqrtt (4)", 0, "sqrtt is not a function; did you mean sqrt?"},
      {"avrage(1, 2)", 0, "avrage is not a function; did you mean average?"},
      {"mena(1, 2)", 0, "mena is not a function; did you mean mean?"},  // a swap is one edit
      {"ｓｉｎｘ(1)", 0, "ｓｉｎｘ is not a function; did you mean sin?"},
      {"foo(2)", 0, "foo is not a function"},
      {"x(1)", 0, "x is not a function"},
      {"pi(2)", 0, "pi is not a function"},
      // Not a name before "(": no hint of that kind.
      {"2(3)", 0, ""},
      {"sin(1)(2)", 0, ""},
      {"1+*2", 0, ""},
      {"cos", 0, ""},
      // Values and operands.
      {"inf", 7, "inf is reserved: it is not a value here"},
      {"2*EPS", 7, "EPS is reserved: it is not a value here"},
      {"pi=3", 7, "pi is a constant; a variable needs a name of its own"},
      {"2 3", 8, "two operands with nothing between them: an operator is missing after 2"},
      {"1 + x  y 4", 8, "two operands with nothing between them: an operator is missing after x"},
      {"sin 30", 8, "a function's argument goes in parentheses: sin(30)"},
      {"a b$", 8, ""},
      {"1/0", 5, "division by zero"},
      {"7 DIV 0", 5, "division by zero"},
      {"1 % 0", 5, "division by zero"},
      {"sqr(-1)", 5, ""},
      {"0x1F", 4, "hexadecimal numbers are not read; 0x1F is 31"},
      {"1 + 0XfF", 4, "hexadecimal numbers are not read; 0XfF is 255"},
      {"0x10000000000000", 4, "hexadecimal numbers are not read"},  // 14 digits: no value
      {"0xZ", 4, ""},  // not hexadecimal, nor a product
      {"2x+1", 4, "a name cannot begin with a digit; a product is written 2*x"},
      // The choice of other languages, written out when the span holds all of it.
      {"x?1:2", 8, "\"?\" is not an operator; write iif(x, 1, 2)"},
      {"y = x ? 1 : 2", 8, "\"?\" is not an operator; write iif(x, 1, 2)"},
      {"(x?1:2)*3", 8, "\"?\" is not an operator; write iif(x, 1, 2)"},
      {"x>0 ? 1 : 2", 8, "\"?\" is not an operator; a choice is written iif(condition, a, b)"},
      {"y == x?1:2", 8, "\"?\" is not an operator; a choice is written iif(condition, a, b)"},
      {"x?1", 8, "\"?\" is not an operator; a choice is written iif(condition, a, b)"},
  };
  for (const HintCase& c : cases) {
    SCOPED_TRACE(c.exp);
    Evaluator evaluator;
    EXPECT_EQ(FirstHint(evaluator, c.exp, c.number), c.hint);
  }
}

TEST(Hints, UseTheHostsWords) {
  Evaluator evaluator;
  evaluator.DefineFunction("distance", 2, 2, [](auto) { return HostResult::Of(0); });
  evaluator.DefineConstant("g", 9.81);
  EXPECT_EQ(FirstHint(evaluator, "distanse(1, 2)", 0),
            "distanse is not a function; did you mean distance?");
  EXPECT_EQ(FirstHint(evaluator, "g = 1", 7), "g is a constant; a variable needs a name of its own");
  EXPECT_EQ(FirstHint(evaluator, "distance 3", 8),
            "a function's argument goes in parentheses: distance(3)");
  // A built-in name as near as the host's wins: the language's names are tried first.
  evaluator.DefineFunction("sine", 1, 1, [](auto) { return HostResult::Of(0); });
  EXPECT_EQ(FirstHint(evaluator, "sinx(1)", 0), "sinx is not a function; did you mean sin?");
  // A host function of an extra's name is a function: no error to hint at.
  evaluator.DefineFunction("floor", 1, 1, [](auto) { return HostResult::Of(2); });
  EXPECT_EQ(FirstHint(evaluator, "floor(2.5)", 0), "(no error)");
}

TEST(Hints, EveryErrorHasItsOwn) {
  Evaluator evaluator;
  evaluator.Evaluate("sqr(-1)*(1/0)");
  const Diagnostic diagnostic = evaluator.LastDiagnostic();
  ASSERT_EQ(diagnostic.errors.size(), 2U);
  EXPECT_EQ(diagnostic.errors[0].hint, u"");
  EXPECT_EQ(Utf16ToUtf8(diagnostic.errors[1].hint), "division by zero");
  // A prepared expression's runs give the one-shot's hints.
  PreparedExpression prepared = evaluator.Prepare(std::string_view{"2*round(x)"});
  prepared.EvaluateNumber();
  EXPECT_EQ(Utf16ToUtf8(prepared.LastDiagnostic().first().hint),
            "round is not a function; it comes with the opt-in extras");
}

}  // namespace
}  // namespace vandrelcalc
