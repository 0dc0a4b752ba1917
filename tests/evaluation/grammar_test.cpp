// Grammar levels, operators and the scanner, on canonical text.
#include <gtest/gtest.h>

#include <string>

#include "base/errors.hpp"
#include "evaluation/grammar.hpp"
#include "base/lexicon.hpp"
#include "support/test_support.hpp"

namespace vandrelcalc {
namespace {

using testing::RunCanonical;
using testing::U16;

struct Case {
  const char* canonical;
  const char* result;
  int error;  // last error number, -1 for none
};

const std::string FOUR_HUNDRED_NINES(400, '9');  // beyond the double range

void PrintTo(const Case& c, std::ostream* os) { *os << c.canonical; }

class GrammarTest : public ::testing::TestWithParam<Case> {};

TEST_P(GrammarTest, EvaluatesCanonicalText) {
  EvaluatorState state;
  const Case& c = GetParam();
  const auto outcome = RunCanonical(state, U16(c.canonical));
  EXPECT_EQ(outcome.result, c.result);
  EXPECT_EQ(outcome.error_number, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Precedence, GrammarTest,
    ::testing::Values(Case{"2^3^2", "64", -1},   // "^" groups from the left
                      Case{"3*-2^2", "12", -1},  // a sign binds tighter than "^"
                      Case{"0-2^2", "-4", -1}, Case{"2^-1", "0.5", -1}, Case{"2*--3", "6", -1},
                      Case{"2*+-+3", "-6", -1}, Case{"1+2*3", "7", -1}, Case{"(1+2)*3", "9", -1},
                      Case{"1+1==2", "-1", -1},  // comparison below additive
                      Case{"1==1&0", "0", -1},   // logic below comparison
                      Case{"3>2>1", "0", -1},    // comparisons chain from the left
                      Case{"8/2/2", "2", -1}, Case{"2-3-4", "-5", -1}));

INSTANTIATE_TEST_SUITE_P(IntegerAndBitwise, GrammarTest,
                         ::testing::Values(Case{"7\\2", "3", -1}, Case{"-7\\2", "-3", -1},
                                           Case{"7.5\\2", "4", -1},  // 7.5 converts to 8
                                           Case{"6.5\\2", "3", -1},  // 6.5 converts to 6
                                           Case{"7%3", "1", -1}, Case{"-7%3", "-1", -1},
                                           Case{"6&3", "2", -1}, Case{"6|3", "7", -1},
                                           Case{"6!3", "5", -1}, Case{"6~3", "-6", -1},
                                           Case{"1.5&1", "0", -1}, Case{"2==2", "-1", -1},
                                           Case{"2<>2", "0", -1}, Case{"1<2", "-1", -1},
                                           Case{"2>=2", "-1", -1}, Case{"3<=2", "0", -1}));

INSTANTIATE_TEST_SUITE_P(
    Failures, GrammarTest,
    ::testing::Values(Case{"1/0", "Error", ERR_BAD_ARGUMENT},
                      Case{"5\\0.4", "Error", ERR_UNKNOWN},  // divisor converts to 0
                      Case{"5\\0", "Error", ERR_BAD_ARGUMENT},
                      Case{"5%0", "Error", ERR_BAD_ARGUMENT},
                      Case{"3000000000&1", "Error", ERR_OVERFLOW},
                      Case{"(0-2147483648)\\(0-1)", "Error", ERR_OVERFLOW},
                      Case{"(0-2147483648)%(0-1)", "Error", ERR_OVERFLOW},
                      Case{"(0-8)^0.5", "Error", ERR_UNKNOWN},  // no real value
                      Case{"0^(0-1)", "Error", ERR_UNKNOWN}, Case{"10^400", "Error", ERR_OVERFLOW},
                      Case{"1.2.3", "Error", ERR_UNKNOWN},  // not a number
                      Case{"2sin", "Error", ERR_UNKNOWN},
                      Case{FOUR_HUNDRED_NINES.c_str(), "Error", ERR_OVERFLOW},
                      Case{"#", "Error", ERR_EMPTY}));  // 3 then 2

INSTANTIATE_TEST_SUITE_P(
    SyntaxAndGroups, GrammarTest,
    ::testing::Values(Case{"1=2", "Error", ERR_SYNTAX}, Case{"a+1=2", "Error", ERR_SYNTAX},
                      Case{"(1", "Error", ERR_PARENS}, Case{"(1+", "Error", ERR_PARENS},
                      Case{"1+", "Error", ERR_SYNTAX}, Case{"*2", "Error", ERR_SYNTAX},
                      // Tokens the top-level list leaves unread are refused.
                      Case{"1)+(2", "Error", ERR_SYNTAX}, Case{"a=b=1", "Error", ERR_SYNTAX},
                      Case{"1,2,3", "3", -1}, Case{"a=5", "5", -1}, Case{"(a=5)*2", "10", -1},
                      Case{"1,a=2", "2", -1}, Case{"x+1", "1", -1}));

TEST(Grammar, RightOperandKeepsItsLastValueAfterAnError) {
  // The level's right operand is 0 on entry and keeps its content from one operator to
  // the next: 1+2+) adds 2 a second time.
  EvaluatorState state;
  RunCanonical(state, u"1+2+)");
  EXPECT_EQ(state.Errors.ErrorNumber, ERR_SYNTAX);
  state.Errors.ErrorCaptured = false;
  state.Scan.RestText = u"y=(1+2+)";
  EvaluateCanonical(state);
  EXPECT_EQ(state.Vars.ValueAt(state.Vars.Find(u"y")), 5.0);
}

TEST(Grammar, ErrorsKeepTheFirstForTheBoxAndTheLastInErrorNumber) {
  EvaluatorState state;
  testing::RecordingDisplay display;
  state.Errors.Settings.Display = &display;
  // A missing operand inside an unclosed group: syntax, then parentheses.
  const auto outcome = RunCanonical(state, u"(1+");
  EXPECT_EQ(outcome.result, "Error");
  EXPECT_EQ(state.NumericalResult, 0.0);
  EXPECT_EQ(state.Errors.ErrorNumber, ERR_PARENS);
  ASSERT_EQ(display.boxes.size(), 1u);
  EXPECT_EQ(display.boxes[0].text, ErrorBoxText(ERR_SYNTAX));
}

TEST(Grammar, AssignmentStoresEvenWhenTheRightHandSideReportsAnError) {
  EvaluatorState state;
  const auto outcome = RunCanonical(state, u"a=5,1/0");
  EXPECT_EQ(outcome.result, "Error");
  EXPECT_EQ(outcome.error_number, ERR_BAD_ARGUMENT);
  EXPECT_EQ(Utf16ToUtf8(state.Vars.Listing()), "a\t=\t5\r\n");
  // a=b=1 stores b's value in a before the unread "=" is refused.
  RunCanonical(state, u"b=7");
  RunCanonical(state, u"a=b=1");
  EXPECT_EQ(state.Vars.ValueAt(state.Vars.Find(u"a")), 7.0);
}

TEST(Grammar, CommaListLeavesItsItemsInArgList) {
  EvaluatorState state;
  const auto items = [&] {
    return std::vector<double>(state.Args.Items().begin(), state.Args.Items().end());
  };
  RunCanonical(state, u"1,2,3");
  EXPECT_EQ(items(), (std::vector<double>{1, 2, 3}));
  // The last completed list wins: the top-level list of one item after the group.
  RunCanonical(state, u"(4,5)*2");
  EXPECT_EQ(items(), (std::vector<double>{10}));
  RunCanonical(state, u"2*(4,5)");
  EXPECT_EQ(items(), (std::vector<double>{10}));
}

TEST(Scanner, TwoCharacterSymbolNeedsAThirdCharacter) {
  EvaluatorState state;
  state.Scan.RestText = u">=";
  state.Scan.RestEnd = 2;
  ScanToken(state);
  EXPECT_EQ(state.Scan.Token, u">");
  ScanToken(state);
  EXPECT_EQ(state.Scan.Token, u"=");
  state.Scan.RestText = u">=1";
  state.Scan.RestPos = 0;
  state.Scan.RestEnd = 3;
  ScanToken(state);
  EXPECT_EQ(state.Scan.Token, u">=");
}

TEST(Scanner, NamesAndNumbersEndOnlyAtDelimiters) {
  EvaluatorState state;
  // A name keeps a space before the next symbol; the variable operations trim it.
  EXPECT_EQ(RunCanonical(state, u"ab +1").result, "1");
  EXPECT_EQ(state.Vars.Find(u"ab"), 1);
  // "sin " with its space is no function name: a variable, and the group stays unread.
  EXPECT_EQ(RunCanonical(state, u"sin (0)").error_number, ERR_SYNTAX);
  EXPECT_NE(state.Vars.Find(u"sin"), 0);
  // A TAB ends a name and then starts no token.
  EXPECT_EQ(RunCanonical(state, u"q\t").error_number, ERR_BAD_SYMBOL);
}

TEST(Scanner, FunctionNamesIncludeAliasesAndTheJoinedEntries) {
  for (const char16_t* name : {u"radtoang", u"sh", u"rnd", u"permutation", u"log"}) {
    EXPECT_TRUE(IsFunctionName(name)) << Utf16ToUtf8(name);
  }
  for (const char16_t* name : {u"Sin", u" sin", u"sin ", u"x", u"pi"}) {
    EXPECT_FALSE(IsFunctionName(name)) << Utf16ToUtf8(name);
  }
}

TEST(Grammar, FunctionNameAfterAGroupIsASyntaxErrorButStillApplied) {
  EvaluatorState state;
  EXPECT_EQ(RunCanonical(state, u"(2)sin(1)").error_number, ERR_SYNTAX);
}

}  // namespace
}  // namespace vandrelcalc
