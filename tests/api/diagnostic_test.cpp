// Diagnostic: every error of an evaluation with its span in the host's text, the same
// through GetExpressionValue and a prepared expression.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/errors.hpp"
#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc {
namespace {

struct Example {
  const char* exp;
  int shown;
  int last;
  std::size_t start, end;
  const char* token;
};

// First error shown, ErrorNumber, the first error's span and its token.
const Example EXAMPLES[] = {
    {"2*(3+4", 1, 1, 2, 3, "("},
    {"1+2)", 1, 1, 3, 4, ")"},
    {"2x+1", 4, 4, 0, 2, "2x"},
    {"  2x", 4, 4, 2, 4, "2x"},
    {"a b + 1", 8, 8, 0, 3, "a b"},
    {"１＋ｘ＄", 8, 8, 2, 4, "ｘ＄"},
    {"SIN(30) + 2y", 4, 4, 10, 12, "2y"},
    {"pi=3", 7, 7, 0, 2, "pi"},
    {"(1) (2)", 0, 0, 2, 5, ") ("},
    {"1+*2", 0, 0, 2, 3, "*"},
    {"1+", 0, 0, 2, 2, ""},
    {"sqr(-4)+1", 5, 5, 0, 3, "sqr"},
    {"log(e)+sqrt(-1)", 5, 5, 7, 11, "sqrt"},
    {"1/0", 5, 5, 1, 2, "/"},
    {"2 mod 0", 5, 5, 2, 5, "mod"},
    {"2^10000", 6, 6, 1, 2, "^"},
    {"2ex", 5, 4, 0, 3, "2ex"},
    {"1e2.5", 5, 8, 0, 5, "1e2.5"},
};

TEST(Diagnostic, TheExamplesHold) {
  for (const Example& example : EXAMPLES) {
    SCOPED_TRACE(example.exp);
    Evaluator evaluator;
    std::u16string exp = Utf8ToUtf16(example.exp);
    const std::u16string passed = exp;
    EXPECT_EQ(evaluator.GetExpressionValue(exp), u"Error");
    EXPECT_EQ(evaluator.ErrorNumber(), example.last);
    const Diagnostic diagnostic = evaluator.LastDiagnostic();
    ASSERT_FALSE(diagnostic.empty());
    const DiagnosticError& first = diagnostic.first();
    EXPECT_TRUE(first.shown);
    EXPECT_EQ(first.number, example.shown);
    EXPECT_EQ(diagnostic.errors.back().number, example.last);
    EXPECT_EQ(first.start, example.start);
    EXPECT_EQ(first.end, example.end);
    // The token is the host's own text, before folding.
    EXPECT_EQ(Utf16ToUtf8(diagnostic.Token(first)), example.token);
    EXPECT_EQ(diagnostic.text, passed);
  }
}

using Errors = std::vector<DiagnosticError>;
DiagnosticError E(int number, std::size_t start, std::size_t end, bool shown = false,
                  const char* hint = "") {
  return {static_cast<std::int16_t>(number), start, end, shown, Utf8ToUtf16(hint)};
}

// Whole lists: the order of the reports and the rules for points and later errors.
TEST(Diagnostic, EveryErrorInOrderWithItsSpan) {
  struct Case {
    std::string exp;
    Errors errors;
  };
  const std::vector<Case> cases = {
      {"", {E(2, 0, 0, true)}},
      {"   ", {E(2, 0, 0, true)}},
      // A lone LF starts no token; the operand missing after it points before it.
      {"1+\n2", {E(3, 2, 3, true), E(0, 2, 2)}},
      // The end of the text: after the last character the canonical text keeps.
      {"1+ \t\r\n", {E(0, 2, 2, true)}},
      {"(1/0)*(2/0)", {E(5, 2, 3, true, "division by zero"), E(5, 8, 9, false, "division by zero")}},
      {"sqrt(-1)*SQRT(-4)", {E(5, 0, 4, true), E(5, 9, 13)}},
      {"a1ex", {E(5, 0, 4, true)}},  // the name passes: only the literal's error
      {"1e5e3", {E(0, 3, 5, true)}},
      {"1e400", {E(6, 0, 5, true)}},  // the power inside the literal: the literal
      {"1=2", {E(0, 1, 2, true)}},
      {"2 AND 1/0 ' note", {E(5, 7, 8, true, "division by zero")}},
      {"(2+3", {E(1, 0, 1, true)}},
      {"1)+(2))", {E(1, 1, 2, true)}},
      {"iif(1,2)", {E(5, 0, 3, true)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exp);
    Evaluator evaluator;
    std::string exp = c.exp;
    evaluator.GetExpressionValue(exp);
    EXPECT_EQ(evaluator.LastDiagnostic().errors, c.errors);
  }
}

// A malformed literal's span is the literal, or the name the literal is part of: never
// the character after it.
TEST(Diagnostic, AMalformedLiteralIsItsOwnToken) {
  struct Case {
    const char* exp;
    std::size_t start;
    const char* token;
  };
  const Case cases[] = {
      {"1e/2", 0, "1e"},           {"(1e)", 1, "1e"},     {"  1e 5", 2, "1e"},
      {"sin(1E)+1", 4, "1E"},      {"(v1e)", 1, "v1e"},   {"a_1e/2", 0, "a_1e"},
      {"2ex+1", 0, "2ex"},         {"1e2.5", 0, "1e2.5"}, {"x1e2.5*2", 0, "x1e2.5"},
      {"2*.e5", 2, ".e5"},         {"1e1x2e)", 3, "x2e"},  // the name begins behind the literal before it
      {"（ｖ１ｅ）", 1, "ｖ１ｅ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exp);
    Evaluator evaluator;
    evaluator.Evaluate(c.exp);
    const Diagnostic diagnostic = evaluator.LastDiagnostic();
    ASSERT_FALSE(diagnostic.empty());
    EXPECT_EQ(diagnostic.first().number, ERR_BAD_ARGUMENT);
    EXPECT_EQ(diagnostic.first().start, c.start);
    EXPECT_EQ(Utf16ToUtf8(diagnostic.Token(diagnostic.first())), c.token);
  }
}

TEST(Diagnostic, NestingBoundAndNotANumber) {
  Evaluator evaluator;
  const std::string deep = std::string(501, '(') + "1" + std::string(501, ')');
  evaluator.Evaluate(deep);
  EXPECT_EQ(evaluator.LastDiagnostic().errors, (Errors{E(6, 500, 501, true)}));
  // A NaN result: the whole code part without its outer spaces.
  evaluator.SetVariable("v", std::nan(""));
  evaluator.Evaluate("  v + 1 ");
  EXPECT_EQ(evaluator.LastDiagnostic().errors, (Errors{E(6, 2, 7, true)}));
}

TEST(Diagnostic, EmptyWithoutAnError) {
  Evaluator evaluator;
  evaluator.Evaluate("1/0");
  ASSERT_FALSE(evaluator.LastDiagnostic().empty());
  evaluator.Evaluate("1+1");
  EXPECT_TRUE(evaluator.LastDiagnostic().empty());
  evaluator.Evaluate("' a note");
  EXPECT_TRUE(evaluator.LastDiagnostic().empty());
}

TEST(Diagnostic, KeepsTheHostsWordsOfItsEvaluation) {
  Evaluator evaluator;
  evaluator.DefineConstant("k", 2);
  evaluator.Evaluate("1 + k=1");
  // Asked for only after the constant is gone: it still points at the assignment to it.
  EXPECT_TRUE(evaluator.UndefineConstant("k"));
  EXPECT_EQ(evaluator.LastDiagnostic().errors, (Errors{E(7, 4, 5, true, "k is a constant; a variable needs a name of its own")}));
}

TEST(Diagnostic, OutlivesThePreparedExpressionItCameFrom) {
  Evaluator evaluator;
  {
    PreparedExpression prepared = evaluator.Prepare(std::string_view{"2 mod 0"});
    prepared.EvaluateNumber();
  }
  const Diagnostic diagnostic = evaluator.LastDiagnostic();
  EXPECT_EQ(diagnostic.errors, (Errors{E(5, 2, 5, true, "division by zero")}));
  EXPECT_EQ(diagnostic.Token(diagnostic.first()), u"mod");
}

TEST(Diagnostic, APreparedEvaluationHasTheOneShotsDiagnostic) {
  std::vector<std::string> texts;
  for (const Example& example : EXAMPLES) texts.emplace_back(example.exp);
  for (const char* text : {"ｘ＝１，１／ｘ ' ｎｏｔｅ", "x=1,1/x+y", "sqr(x-2)*2^x+ln(y)", "1+\n2",
                           "   ", "iif(x,2)", "y/0, sum(x,y)/0", "2*(3+x"}) {
    texts.emplace_back(text);
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    Evaluator one_shot;
    Evaluator prepared_on;
    PreparedExpression prepared = prepared_on.Prepare(text);
    // The first run creates the variables through the grammar, the second runs the
    // compiled program.
    for (int run = 0; run < 2; ++run) {
      one_shot.Evaluate(text);
      prepared.EvaluateNumber();
      EXPECT_EQ(prepared.LastDiagnostic(), one_shot.LastDiagnostic()) << "run " << run;
      EXPECT_EQ(prepared_on.LastDiagnostic(), one_shot.LastDiagnostic());
    }
  }
}

TEST(Diagnostic, MessagesInBothLanguages) {
  for (int n = 0; n < 10; ++n) {
    EXPECT_FALSE(ErrorMessage(n, MessageLanguage::English).empty());
    EXPECT_NE(ErrorMessage(n, MessageLanguage::English), ErrorMessage(n, MessageLanguage::Chinese));
  }
  EXPECT_EQ(ErrorMessage(1, MessageLanguage::Chinese), u"括号不配对! ");
  EXPECT_EQ(ErrorMessage(1, MessageLanguage::English), u"parentheses do not balance");
  EXPECT_TRUE(ErrorMessage(10, MessageLanguage::English).empty());
  EXPECT_TRUE(ErrorMessage(-1, MessageLanguage::Chinese).empty());
}

}  // namespace
}  // namespace vandrelcalc
