// The context layer of the SQL extensions: each call on a fresh state, its outcomes and
// messages, refusals, and the cache of prepared texts across evictions.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "formula_context.h"

namespace {

struct Pair {
  const char* name;
  double value;
};

class FormulaContext : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = vcsql_context_create();
    ASSERT_NE(context_, nullptr);
  }
  void TearDown() override { vcsql_context_destroy(context_); }

  vcsql_result Evaluate(std::string_view formula, const std::vector<Pair>& pairs = {},
                        vcsql_determinism determinism = VCSQL_DETERMINISTIC) {
    std::vector<const char*> names;
    std::vector<double> values;
    for (const Pair& pair : pairs) {
      names.push_back(pair.name);
      values.push_back(pair.value);
    }
    vcsql_result result{};
    const vcsql_outcome outcome = vcsql_evaluate(context_, formula.data(), formula.size(),
                                                 names.data(), values.data(), pairs.size(),
                                                 determinism, &result);
    EXPECT_EQ(outcome, result.outcome);
    return result;
  }

  vcsql_context* context_ = nullptr;
};

struct Case {
  const char* formula;
  std::vector<Pair> pairs;
  vcsql_outcome outcome;
  double value;          // VCSQL_VALUE
  int error_number;      // VCSQL_FORMULA_ERROR, else -1
  const char* message;   // exact
};

const Case CASES[] = {
    {"x*y", {{"x", 3}, {"Y", 4}}, VCSQL_VALUE, 12, -1, ""},
    {"ｘ + 1", {{"x", 1.5}}, VCSQL_VALUE, 2.5, -1, ""},
    {"r = 2, r^2 + 1 'area", {}, VCSQL_VALUE, 5, -1, ""},
    {"unbound", {}, VCSQL_VALUE, 0, -1, ""},
    {"1e-20", {}, VCSQL_VALUE, 0, -1, ""},
    {"'only a comment", {}, VCSQL_NO_VALUE, 0, -1, ""},
    {"price / discount", {{"price", 16}, {"discount", 0}}, VCSQL_FORMULA_ERROR, 0, 5,
     "error 5: an invalid argument or operand at \"/\"; division by zero"},
    {"(1+2", {}, VCSQL_FORMULA_ERROR, 0, 1, "error 1: parentheses do not balance at \"(\""},
    {"", {}, VCSQL_FORMULA_ERROR, 0, 2, "error 2: the expression is empty"},
    // The first error is the one reported, as the error box would show it.
    {"2ex", {}, VCSQL_FORMULA_ERROR, 0, 5,
     "error 5: an invalid argument or operand at \"2ex\""},
    // A token too long to quote is left out; the hint still names it.
    {"abcdefghijklmnopqrstuvwxyzabcdefghijklmnop(1)", {}, VCSQL_FORMULA_ERROR, 0, 0,
     "error 0: syntax error: an operand or operator is missing or out of place; "
     "abcdefghijklmnopqrstuvwxyzabcdefghijklmnop is not a function"},
    {"x", {{"x", 1}, {"Ｘ", 2}}, VCSQL_REFUSED, 0, -1, "the name \"Ｘ\" is bound twice"},
    {"x", {{"pi", 1}}, VCSQL_REFUSED, 0, -1,
     "\"pi\" is not a variable name (a constant, a function, or no name a formula reads)"},
    {"x", {{"sin", 1}}, VCSQL_REFUSED, 0, -1,
     "\"sin\" is not a variable name (a constant, a function, or no name a formula reads)"},
    {"x", {{"x", 1}, {"\xC3(", 2}}, VCSQL_REFUSED, 0, -1, "name 2 is not valid UTF-8"},
    {"1+\xFF", {}, VCSQL_REFUSED, 0, -1, "the formula is not valid UTF-8"},
};

// The case by its formula, other bytes than printable ASCII as \xNN.
void PrintTo(const Case& c, std::ostream* os) {
  for (const char* p = c.formula; *p != '\0'; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte >= 0x20 && byte < 0x7F) {
      *os << *p;
    } else {
      static constexpr char DIGITS[] = "0123456789ABCDEF";
      *os << "\\x" << DIGITS[byte >> 4] << DIGITS[byte & 0xF];
    }
  }
}

class FormulaContextCases : public FormulaContext, public ::testing::WithParamInterface<Case> {};

TEST_P(FormulaContextCases, OutcomeValueAndMessage) {
  const Case& c = GetParam();
  const vcsql_result result = Evaluate(c.formula, c.pairs);
  EXPECT_EQ(result.outcome, c.outcome);
  if (c.outcome == VCSQL_VALUE) {
    EXPECT_DOUBLE_EQ(result.value, c.value);
  }
  EXPECT_EQ(result.error_number, c.error_number);
  EXPECT_STREQ(result.message, c.message);
}

INSTANTIATE_TEST_SUITE_P(Table, FormulaContextCases, ::testing::ValuesIn(CASES));

TEST_F(FormulaContext, NulInsideTheFormulaIsRefusedNotCut) {
  const vcsql_result result = Evaluate(std::string_view("1\0+2", 4));
  EXPECT_EQ(result.outcome, VCSQL_REFUSED);
  EXPECT_STREQ(result.message, "the formula holds a NUL character");
}

TEST_F(FormulaContext, NothingOfOneCallReachesTheNext) {
  // Assigned inside, bound, and bound by a call that was then refused.
  EXPECT_DOUBLE_EQ(Evaluate("total = total + n, total", {{"n", 5}}).value, 5);
  EXPECT_DOUBLE_EQ(Evaluate("total = total + n, total", {{"n", 5}}).value, 5);
  EXPECT_DOUBLE_EQ(Evaluate("x + y + total").value, 0);
  EXPECT_EQ(Evaluate("x", {{"y", 7}, {"pi", 1}}).outcome, VCSQL_REFUSED);
  EXPECT_DOUBLE_EQ(Evaluate("x + y").value, 0);
  // An error leaves nothing behind either.
  EXPECT_EQ(Evaluate("1/0").outcome, VCSQL_FORMULA_ERROR);
  const vcsql_result after = Evaluate("2");
  EXPECT_EQ(after.outcome, VCSQL_VALUE);
  EXPECT_EQ(after.error_number, -1);
  EXPECT_STREQ(after.message, "");
}

TEST_F(FormulaContext, TooLongAFormulaIsRefused) {
  EXPECT_EQ(Evaluate(std::string(32767, '1')).outcome, VCSQL_FORMULA_ERROR);  // error 6
  const vcsql_result result = Evaluate(std::string(32768, '1'));
  EXPECT_EQ(result.outcome, VCSQL_REFUSED);
  EXPECT_STREQ(result.message, "the formula is too long, or it and its pairs use too many names (32,767 characters at most in either)");
}

TEST_F(FormulaContext, EvictedFormulasAreReadAgain) {
  // Twice the cache's capacity of distinct texts, in two rounds: the second round finds
  // every text of the first evicted, the last few still cached, and each answers with the
  // value of this call's binding.
  const int texts = 2 * VCSQL_CACHE_CAPACITY;
  for (int round = 1; round <= 2; ++round) {
    for (int i = 0; i < texts; ++i) {
      const std::string formula = "x*" + std::to_string(i);
      const vcsql_result result = Evaluate(formula, {{"x", double(round)}});
      ASSERT_EQ(result.outcome, VCSQL_VALUE) << formula;
      ASSERT_DOUBLE_EQ(result.value, double(round) * i) << formula;
    }
  }
  // The most recently used text moved to the front answers for its own text only.
  EXPECT_DOUBLE_EQ(Evaluate("x*1", {{"x", 3}}).value, 3);
  EXPECT_DOUBLE_EQ(Evaluate("x*10", {{"x", 3}}).value, 30);
  EXPECT_DOUBLE_EQ(Evaluate("x*1", {{"x", 4}}).value, 4);
}

TEST_F(FormulaContext, RndOnlyInVolatileCalls) {
  const char* refused =
      "the formula calls rnd, whose value changes from call to call (vc_eval_volatile allows it)";
  for (const char* formula : {"rnd(1)", "2 * RND(x)", "max(1, Ｒｎｄ(0))", "y = rnd(-1)"}) {
    const vcsql_result result = Evaluate(formula, {{"x", 1}});
    EXPECT_EQ(result.outcome, VCSQL_REFUSED) << formula;
    EXPECT_STREQ(result.message, refused) << formula;
  }
  // Named, not called: a comment, and a variable whose name only begins so.
  EXPECT_DOUBLE_EQ(Evaluate("1 'rnd(1)").value, 1);
  EXPECT_DOUBLE_EQ(Evaluate("rnd2 + 1", {{"rnd2", 2}}).value, 3);

  const vcsql_result first = Evaluate("rnd(1)", {}, VCSQL_VOLATILE);
  ASSERT_EQ(first.outcome, VCSQL_VALUE);
  EXPECT_GE(first.value, 0);
  EXPECT_LT(first.value, 1);
  EXPECT_NE(Evaluate("rnd(1)", {}, VCSQL_VOLATILE).value, first.value);
}

// A call that binds what the last one bound sets the values without clearing: these are
// the sequences where that would show an earlier call's state.
TEST_F(FormulaContext, AnUnchangedBindingIsStillAFreshState) {
  EXPECT_DOUBLE_EQ(Evaluate("x", {{"x", 1}}).value, 1);
  EXPECT_DOUBLE_EQ(Evaluate("a = 5, a + x", {{"x", 2}}).value, 7);
  EXPECT_DOUBLE_EQ(Evaluate("a + x", {{"x", 3}}).value, 3);  // a was assigned: cleared

  EXPECT_DOUBLE_EQ(Evaluate("x + y", {{"x", 1}, {"y", 2}}).value, 3);
  EXPECT_DOUBLE_EQ(Evaluate("x + y", {{"x", 5}}).value, 5);          // y no longer bound
  EXPECT_DOUBLE_EQ(Evaluate("x + y", {{"y", 1}, {"x", 5}}).value, 6);  // other order

  // An assignment in an evaluation that fails still happened.
  EXPECT_EQ(Evaluate("b = 4, b/0", {{"x", 1}}).outcome, VCSQL_FORMULA_ERROR);
  EXPECT_DOUBLE_EQ(Evaluate("b + x", {{"x", 1}}).value, 1);

  // What a formula reads unbound exists afterwards, at 0; other formulas binding the same
  // names must not pile those up until the list of names is full.
  for (int i = 0; i < 5000; ++i) {
    const std::string formula = "unbound" + std::to_string(i) + " + x";
    const vcsql_result result = Evaluate(formula, {{"x", 1}});
    ASSERT_EQ(result.outcome, VCSQL_VALUE) << formula << ": " << result.message;
    ASSERT_DOUBLE_EQ(result.value, 1) << formula;
  }

  // A refused call leaves the next one to bind from scratch.
  EXPECT_EQ(Evaluate("x", {{"x", 1}, {"X", 2}}).outcome, VCSQL_REFUSED);
  EXPECT_EQ(Evaluate("x", {{"x", 1}, {"X", 2}}).outcome, VCSQL_REFUSED);  // again
  EXPECT_DOUBLE_EQ(Evaluate("x", {{"x", 1}}).value, 1);
}

}  // namespace
