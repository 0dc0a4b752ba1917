// The extra functions: their values and errors, their agreement with the built-ins whose
// work they repeat, and what defining and removing them does to an instance.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/errors.hpp"
#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/extras.hpp"

namespace vandrelcalc {
namespace {

// Each test evaluates expression texts on an Evaluator and reads back the rendered text, the error
// number and sometimes the raw number, where error -1 stands for no error. SetExtraFunctions
// switches the whole set of extra functions on or off for one instance. The tests first fix the
// values, then compare them with the built-in functions, then follow what switching does to the
// host's own functions and constants, to variables and to prepared texts. An evaluation overwrites
// the results of the one before, so they are read before the next call.
struct Row {
  const char* text;
  const char* result;
  int error;
};

// Gives the caller an instance of its own, so variables and error state set by one test cannot
// reach another.
Evaluator WithExtras() {
  Evaluator calc;
  SetExtraFunctions(calc, true);
  return calc;
}

TEST(ExtraFunctions, ValuesAndErrors) {
  // The rows run in order on one instance. A row expecting -1 right after a failing one, such as
  // acos(-1) after asin(1.0000001), therefore also shows that an error does not stick.
  const Row rows[] = {
      {"floor(2.7)", "2", -1},
      {"floor(-2.5)", "-3", -1},
      {"ceil(2.1)", "3", -1},
      {"ceil(-2.5)", "-2", -1},
      {"round(2.5)", "3", -1},  // halves away from zero, not to even
      {"round(-2.5)", "-3", -1},
      {"round(0.5)", "1", -1},
      {"round(1.5)", "2", -1},
      {"round(0.49999999999999994)", "0", -1},  // 0.5 below it: no rounding up by adding 0.5
      {"round(-0.4)", "0", -1},
      {"trunc(-2.7)", "-2", -1},
      {"asin(1)", "1.5707963267949", -1},
      {"asin(1.0000001)", "Error", ERR_BAD_ARGUMENT},
      {"acos(-1)", "3.14159265358979", -1},
      {"acos(-2)", "Error", ERR_BAD_ARGUMENT},
      {"atan(1)*4", "3.14159265358979", -1},
      {"atan2(1, -1)", "2.35619449019234", -1},  // the quadrant of both signs
      {"atan2(-1, -1)", "-2.35619449019234", -1},
      {"atan2(0, 0)", "0", -1},
      {"sinh(1)", "1.1752011936438", -1},
      {"sinh(1000)", "Error", ERR_OVERFLOW},
      {"cosh(-1000)", "Error", ERR_OVERFLOW},
      {"tanh(1000)", "1", -1},
      {"log10(1000)", "3", -1},
      {"log10(0)", "Error", ERR_BAD_ARGUMENT},
      {"log10(-1)", "Error", ERR_BAD_ARGUMENT},
      {"log2(1024)", "10", -1},
      {"log2(0.5)", "-1", -1},
      {"log2(0)", "Error", ERR_BAD_ARGUMENT},
      {"cbrt(-27)", "-3", -1},
      {"hypot(3, 4)", "5", -1},
      {"hypot(3E+300, 4E+300)", "5E+300", -1},  // no overflow in the squares
      {"hypot(1E+308, 1E+308)", "1.4142135623731E+308", -1},
      {"hypot(1.5E+308, 1.5E+308)", "Error", ERR_OVERFLOW},
      {"pow(2, 10)", "1024", -1},
      {"pow(-2, 3)", "-8", -1},
      {"pow(0, 0)", "1", -1},
      {"pow(4, 0.5)", "2", -1},
      {"pow(0, -1)", "Error", ERR_BAD_ARGUMENT},
      {"pow(-8, 1/3)", "Error", ERR_BAD_ARGUMENT},
      {"pow(10, 400)", "Error", ERR_OVERFLOW},
      {"floor(1, 2)", "Error", ERR_BAD_ARGUMENT},  // the count of every one is fixed
      {"atan2(1)", "Error", ERR_BAD_ARGUMENT},
      {"pow(2)", "Error", ERR_BAD_ARGUMENT},
      {"ＦＬＯＯＲ（２．７）", "2", -1},  // spelled as any function may be
      {"Round(2.5) + POW(2, 3)", "11", -1},
      {"round(pow(2, 0.5) * 1000)", "1414", -1},
  };
  Evaluator calc = WithExtras();
  for (const Row& row : rows) {
    EXPECT_EQ(calc.Evaluate(row.text), row.result) << row.text;
    EXPECT_EQ(calc.ErrorNumber(), row.error) << row.text;
  }
}

// Where the language already has the function, the extra one answers exactly as it does,
// values and errors, for NaN and infinite variables too; pow answers as "^" where "^" has
// a value.
TEST(ExtraFunctions, AgreeWithTheBuiltInsTheyRepeat) {
  struct Pair {
    const char* extra;
    const char* built_in;
  };
  // The left text uses the extra function and the right one the language's own spelling. Both read
  // the same variable v, so the two sides get an identical double rather than a literal parsed
  // twice.
  const Pair pairs[] = {
      {"floor(v)", "int(v)"},   {"trunc(v)", "fix(v)"},     {"asin(v)", "arcsin(v)"},
      {"acos(v)", "arccos(v)"}, {"atan(v)", "arctan(v)"},   {"sinh(v)", "sh(v)"},
      {"cosh(v)", "ch(v)"},     {"tanh(v)", "th(v)"},       {"log10(v)", "lg(v)"},
      {"pow(v, 3)", "v^3"},     {"pow(2, v)", "2^v"},       {"pow(v, 0.5)", "v^0.5"},
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The values sit on the edges: -1 and 1 end the domain of asin and acos, 0 and the negatives
  // have no logarithm, and 1000 overflows sinh and cosh. The infinities and NaN can only come in
  // through SetVariable here, not as literals.
  const double values[] = {-1000, -2.5, -1, -0.5, 0, 1e-300, 0.3, 0.5, 1,
                           2.5,   10,   1e15, 1000, inf, -inf, std::nan("")};
  Evaluator calc = WithExtras();
  for (const double v : values) {
    calc.SetVariable("v", v);
    for (const Pair& pair : pairs) {
      // The built-in's text, error and raw number are copied first, because evaluating the extra
      // function replaces them in calc.
      const std::string built_in = calc.Evaluate(pair.built_in);
      const int built_in_error = calc.ErrorNumber();
      const double built_in_raw = calc.RawResult();
      // Only the pow pairs are excused. For v = -2.5, v^0.5 has no real value and the two report
      // different error numbers; an unknown error from another built-in would still be compared.
      if (std::string_view{pair.extra}.starts_with("pow") && built_in_error == ERR_UNKNOWN) {
        continue;  // no value: "^" calls that unknown, pow an invalid argument (above)
      }
      EXPECT_EQ(calc.Evaluate(pair.extra), built_in) << pair.extra << " v=" << v;
      EXPECT_EQ(calc.ErrorNumber(), built_in_error) << pair.extra << " v=" << v;
      // Rendered text keeps about 15 significant digits, so the raw doubles are compared for exact
      // equality too. After an error this is left out; a NaN, for one, would not even equal
      // itself.
      if (built_in_error == -1) {
        EXPECT_EQ(calc.RawResult(), built_in_raw) << pair.extra << " v=" << v;
      }
    }
  }
}

TEST(ExtraFunctions, OffByDefaultAndOffAgainLeaveTheLanguageAsItIs) {
  Evaluator plain;
  Evaluator toggled;
  // A function and a constant of the host's own, with names outside the extra set, must survive
  // switching on and off.
  toggled.DefineFunction("half", 1, 1, [](std::span<const double> a) {
    return HostResult::Of(a[0] / 2);
  });
  toggled.DefineConstant("rate", 0.1);
  SetExtraFunctions(toggled, true);
  // The one added is half; rate is a constant and is not among the function names.
  EXPECT_EQ(toggled.HostFunctionNames().size(), ExtraFunctionNames().size() + 1);
  SetExtraFunctions(toggled, false);
  SetExtraFunctions(toggled, false);  // removing what is not there changes nothing
  EXPECT_TRUE(plain.HostFunctionNames().empty());
  EXPECT_EQ(toggled.HostFunctionNames(), std::vector<std::string>{"half"});
  EXPECT_EQ(toggled.HostConstantNames(), std::vector<std::string>{"rate"});
  // Both instances get the same texts in the same order, so whatever an evaluation leaves behind
  // is the same on both sides.
  for (const char* text : {"floor(2.7)", "round(2.5)", "pow(2,3)", "log10", "atan2(1,1)"}) {
    EXPECT_EQ(plain.Evaluate(text), toggled.Evaluate(text)) << text;
    EXPECT_EQ(plain.ErrorNumber(), toggled.ErrorNumber()) << text;
  }
  EXPECT_EQ(plain.Evaluate("floor(2.7)"), "Error");
  EXPECT_EQ(plain.ErrorNumber(), ERR_SYNTAX);  // an operand before "("
  // Removed, each name is free for a variable again.
  EXPECT_EQ(toggled.Evaluate("floor = 4"), "4");
}

TEST(ExtraFunctions, NamesListedInOrderAndDefinedAsListed) {
  const std::vector<std::string_view> names(ExtraFunctionNames().begin(),
                                            ExtraFunctionNames().end());
  // The order is that of the characters, so log10 comes before log2 and atan before atan2.
  EXPECT_EQ(names, (std::vector<std::string_view>{
                       "acos", "asin", "atan", "atan2", "cbrt", "ceil", "cosh", "floor", "hypot",
                       "log10", "log2", "pow", "round", "sinh", "tanh", "trunc"}));
  Evaluator calc = WithExtras();
  EXPECT_EQ(calc.HostFunctionNames(), std::vector<std::string>(names.begin(), names.end()));
}

TEST(ExtraFunctions, AVariableOfTheirNameRefusesAllOfThem) {
  Evaluator calc;
  // Twelve names come before round in the list. Defining one by one until the clash would leave
  // those twelve behind, which the check for an empty list rules out.
  calc.Evaluate("round = 7");
  try {
    SetExtraFunctions(calc, true);
    // Without this line the test would pass silently if nothing were thrown.
    ADD_FAILURE() << "a variable named round must refuse the extra functions";
  } catch (const CallFailed& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::InvalidArgument);
    EXPECT_EQ(std::string{failure.what()},
              "the extra functions cannot be defined: round is a variable of this instance");
  }
  EXPECT_TRUE(calc.HostFunctionNames().empty());  // not even acos, which comes first
  EXPECT_EQ(calc.Evaluate("round + 1"), "8");
  // Once the variable is gone the same call succeeds, so the earlier refusal left nothing that
  // blocks a retry.
  calc.ClearVarList();
  SetExtraFunctions(calc, true);
  EXPECT_THROW(calc.SetVariable("round", 1), CallFailed);  // now a function's name
}

TEST(ExtraFunctions, DefiningReplacesTheHostsOwnWordsAndAgainChangesNothing) {
  Evaluator calc;
  calc.DefineFunction("round", 1, 1, [](std::span<const double>) { return HostResult::Of(42); });
  calc.DefineConstant("pow", 2);
  SetExtraFunctions(calc, true);
  SetExtraFunctions(calc, true);
  // 3 + 8 = 11. With the host's round still in place the first term would be 42.
  EXPECT_EQ(calc.Evaluate("round(2.5) + pow(2, 3)"), "11");
  // A name is either a function or a constant, so defining the function pow takes the constant pow
  // away.
  EXPECT_TRUE(calc.HostConstantNames().empty());
  EXPECT_EQ(calc.HostFunctionNames().size(), ExtraFunctionNames().size());
}

TEST(ExtraFunctions, PreparedTextsFollowThem) {
  Evaluator calc;
  // Prepared while floor is not yet a function, so the text has to take up later definitions
  // without being prepared again.
  PreparedExpression prepared = calc.Prepare("floor(x) + 1");
  calc.SetVariable("x", 2.7);
  EXPECT_EQ(prepared.EvaluateUtf8(), "Error");
  // The failed run above must not have left a variable named floor, since that would make this
  // call throw.
  SetExtraFunctions(calc, true);
  EXPECT_EQ(prepared.EvaluateUtf8(), "3");
  SetExtraFunctions(calc, false);
  EXPECT_EQ(prepared.EvaluateUtf8(), "Error");
}

TEST(ExtraFunctions, RefusedDuringAnEvaluationOfTheInstance) {
  Evaluator calc;
  bool refused = false;
  // The exception is caught inside the callback, so inner still returns 1 and the outer evaluation
  // ends normally.
  calc.DefineFunction("inner", 1, 1, [&](std::span<const double>) {
    try {
      SetExtraFunctions(calc, true);
    } catch (const CallFailed&) {
      refused = true;
    }
    return HostResult::Of(1);
  });
  EXPECT_EQ(calc.Evaluate("inner(0)"), "1");
  // The flag tells a refusal by exception from a call that quietly did nothing; the list of names
  // below would look the same for both.
  EXPECT_TRUE(refused);
  EXPECT_EQ(calc.HostFunctionNames(), std::vector<std::string>{"inner"});
}

}  // namespace
}  // namespace vandrelcalc
