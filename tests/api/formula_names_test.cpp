// Evaluator::Names: the names a text uses, worked out without evaluating it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace vandrelcalc {
namespace {

using testing::U16;

// Checks what Evaluator::Names gathers from a text: the names of each kind, where they stand, and
// the diagnostic returned with them. Lists are compared as one comma-joined string, so a single
// comparison covers the names, their order and the absence of repeats, and an empty list becomes
// "". Names is called without evaluating its text; an evaluation comes first only where the test
// needs state that must survive the call. Host words are defined before the call that should know
// them, because the answer follows the words the instance has at that moment.
std::string Joined(const std::vector<NameUse>& list) {
  std::string text;
  for (const NameUse& use : list) text += (text.empty() ? "" : ",") + use.name;
  return text;
}

// The four expectations are in the form Joined gives, with canonical names; "" means that the text
// must have no name of that kind.
struct NamesRow {
  const char* text;
  const char* reads;
  const char* assigns;
  const char* functions;
  const char* constants;
};

class NamesOfText : public ::testing::TestWithParam<NamesRow> {};

TEST_P(NamesOfText, ListsEachKindInOrderOfFirstAppearance) {
  const NamesRow& row = GetParam();
  Evaluator calc;
  const FormulaNames names = calc.Names(row.text);
  EXPECT_EQ(Joined(names.reads), row.reads);
  EXPECT_EQ(Joined(names.assigns), row.assigns);
  EXPECT_EQ(Joined(names.functions), row.functions);
  EXPECT_EQ(Joined(names.constants), row.constants);
  // Holds for the blank and comment-only rows too: a text without an expression has no names and
  // no error here.
  EXPECT_TRUE(names.diagnostic.empty()) << row.text;
}

// A name can be in two lists: "x = x + 1, y = x * 2" both reads and assigns x, while the second
// read of x adds nothing. "b + a + b*a" gives "b,a", so the order is that of appearance, not the
// alphabet.
INSTANTIATE_TEST_SUITE_P(
    Texts, NamesOfText,
    ::testing::Values(NamesRow{"a = b + sin(c) * pi", "b,c", "a", "sin", "pi"},
                      NamesRow{"x = x + 1, y = x * 2", "x", "x,y", "", ""},
                      NamesRow{"b + a + b*a", "b,a", "", "", ""},
                      // Spellings fold and aliases resolve to the canonical name.
                      NamesRow{"RND(1) + ｒｎｄ(2)", "", "", "rnd", ""},
                      NamesRow{"Sqrt(R) + log(R)", "r", "", "sqr,ln", ""},
                      NamesRow{"PI * E + true - false", "", "", "", "pi,e,true,false"},
                      // A number that only looks like a constant is a number.
                      NamesRow{"3.14159265358979 + 2e5", "", "", "", ""},
                      NamesRow{"max(a, min(b, 2)) ' c is a comment", "a,b", "", "max,min", ""},
                      NamesRow{"  ", "", "", "", ""}, NamesRow{"' only a note", "", "", "", ""}));

// Offsets count UTF-16 units of the original text, before folding. The six full-width letters take
// units 0 to 5, "2" is at 9 and "Pi" at 13, with an exclusive end of 15.
TEST(Names, SpansPointIntoTheTextPassed) {
  Evaluator calc;
  const std::u16string text = U16("ｒａｄｉｕｓ = 2 * Pi * sqrt(r) + r");
  const FormulaNames names = calc.Names(std::u16string_view{text});
  ASSERT_EQ(names.assigns.size(), 1u);
  EXPECT_EQ(names.assigns[0].name, "radius");
  EXPECT_EQ(text.substr(names.assigns[0].start, names.assigns[0].end - names.assigns[0].start),
            U16("ｒａｄｉｕｓ"));
  ASSERT_EQ(names.constants.size(), 1u);
  EXPECT_EQ(names.constants[0].start, 13u);
  EXPECT_EQ(names.constants[0].end, 15u);  // "Pi", not the number written for it
  ASSERT_EQ(names.functions.size(), 1u);
  EXPECT_EQ(names.functions[0].name, "sqr");
  // The length is that of the written "sqrt". The canonical name "sqr" is shorter, so a span
  // cannot be rebuilt from its start and the name.
  EXPECT_EQ(text.substr(names.functions[0].start, 4), u"sqrt");
  ASSERT_EQ(names.reads.size(), 1u);
  EXPECT_EQ(names.reads[0].start, 23u);  // the first appearance only
  EXPECT_EQ(names.reads[0].end, 24u);
}

// The failed 1/0 gives the instance an error to lose. Names must neither clear it nor create a, b
// or c as variables.
TEST(Names, LeaveTheInstanceAsItWas) {
  Evaluator calc;
  calc.Evaluate("1/0");
  const Diagnostic before = calc.LastDiagnostic();
  const FormulaNames names = calc.Names("a = b + c");
  EXPECT_EQ(Joined(names.reads), "b,c");
  EXPECT_TRUE(calc.Variables().empty());
  EXPECT_TRUE(calc.ErrorCaptured());
  EXPECT_EQ(calc.LastDiagnostic(), before);
}

TEST(Names, GiveWhatReadingTheTextReports) {
  struct Row {
    const char* text;
    std::int16_t number;
    const char* token;
    const char* reads;
  };
  // In "a,,b" the name after the error is still listed, while "a = b = c" lists b but not c.
  const Row rows[] = {
      // Refused by the rewriting: no names.
      {"pi = 3", 7, "pi", ""},
      {"a + 2x", 4, "2x", ""},
      {"(a + b", 1, "(", ""},
      // Found while reading: the names the evaluation reads stay.
      {"a,,b", 0, ",", "a,b"},
      {"a = b = c", 0, "=", "b"},
  };
  Evaluator calc;
  for (const Row& row : rows) {
    const FormulaNames names = calc.Names(row.text);
    ASSERT_FALSE(names.diagnostic.empty()) << row.text;
    EXPECT_EQ(names.diagnostic.first().number, row.number) << row.text;
    EXPECT_EQ(names.diagnostic.Token(names.diagnostic.first()), U16(row.token)) << row.text;
    EXPECT_EQ(Joined(names.reads), row.reads) << row.text;
  }
  // What only a computation finds is not looked for.
  EXPECT_TRUE(calc.Names("1/0 + sin(1, 2)").diagnostic.empty());
}

// "Twice" folds to the defined "twice". Fixed and changing constants share one list, and h, which
// the host never defined, remains a variable read.
TEST(Names, KnowTheHostsWords) {
  Evaluator calc;
  calc.DefineFunction("twice", 1, 1, [](std::span<const double> a) { return HostResult::Of(2 * a[0]); });
  calc.DefineConstant("g", 9.81);
  calc.DefineChangingConstant("last", 0);
  const FormulaNames names = calc.Names("Twice(g) + last + h");
  EXPECT_EQ(Joined(names.functions), "twice");
  EXPECT_EQ(Joined(names.constants), "g,last");
  EXPECT_EQ(Joined(names.reads), "h");
}

TEST(Names, OfAPreparedExpressionFollowTheHostsWords) {
  Evaluator calc;
  PreparedExpression prepared = calc.Prepare("k * x");
  EXPECT_EQ(Joined(prepared.Names().reads), "k,x");
  // Names must not be frozen at Prepare: k moves from the reads to the constants without preparing
  // the text again.
  calc.DefineConstant("k", 2);
  EXPECT_EQ(Joined(prepared.Names().reads), "x");
  EXPECT_EQ(Joined(prepared.Names().constants), "k");
  { Evaluator ended = std::move(calc); }
  // The evaluator was moved into a local that has already been destroyed, so the prepared
  // expression has outlived its instance and must throw.
  EXPECT_THROW(prepared.Names(), CallFailed);
}

// A text of 40000 digits is reported by an overflow exception, not through the returned
// diagnostic.
TEST(Names, FailAsEveryEvaluationOfTheTextFails) {
  Evaluator calc;
  try {
    calc.Names(std::string(40000, '1'));
    FAIL() << "no failure";
  } catch (const CallFailed& failure) {
    EXPECT_TRUE(failure.is_overflow());
  }
}

}  // namespace
}  // namespace vandrelcalc
