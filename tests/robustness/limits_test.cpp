// Limits that hold: the longest texts, names and variable lists the bounds allow, one
// step beyond each, the nesting bound, long runs of signs and of word operators. Every
// evaluation runs on a thread with a 1 MiB stack; the test timeout bounds the time.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "base/limits.hpp"
#include "base/errors.hpp"
#include "evaluation/grammar.hpp"
#include "evaluation/variables.hpp"
#include "normalise/rewrite.hpp"
#include "support.hpp"
#include "vandrelcalc/evaluator.hpp"

namespace vandrelcalc {
namespace {

using testing::Concat;
using testing::OnSmallStack;
using testing::Repeat;

// "1+1+...+1" of an odd length: (length + 1) / 2 ones. Canonical as typed.
std::string SumOfOnes(std::size_t length) { return Concat({"1", Repeat("+1", (length - 1) / 2)}); }

// The evaluation of text fails as an overflow, and the instance goes on working.
void ExpectOverflowFailure(Evaluator& calc, const std::string& text) {
  try {
    const std::string result = calc.Evaluate(text);
    ADD_FAILURE() << "expected a failed call, got " << result;
  } catch (const CallFailed& failure) {
    EXPECT_TRUE(failure.is_overflow()) << failure.what();
  }
  EXPECT_EQ(calc.Evaluate("1+1"), "2");
  EXPECT_FALSE(calc.ErrorCaptured());
}

TEST(Limits, TheLongestCodePartEvaluates) {
  OnSmallStack([] {
    Evaluator calc;
    const std::string longest = SumOfOnes(MAX_TEXT_LENGTH);
    ASSERT_EQ(longest.size(), 32767u);
    EXPECT_EQ(calc.Evaluate(longest), "16384");
    EXPECT_FALSE(calc.ErrorCaptured());

    // The bound is on the code part: a comment of any length after it does not count.
    std::string with_comment = longest + "'" + std::string(40000, 'c');
    EXPECT_EQ(calc.GetExpressionValue(with_comment), "16384");
    EXPECT_EQ(with_comment, longest);
  });
}

TEST(Limits, CodePartsBeyondTheBoundFailClearly) {
  OnSmallStack([] {
    for (const std::size_t ones : {16385u, 50000u}) {
      Evaluator calc;
      const std::string text =
          Concat({"1", Repeat("+1", ones - 1)});  // 32,769 and 99,999 characters
      ExpectOverflowFailure(calc, text);
    }
    Evaluator calc;
    const std::string just_beyond = Concat({"11", Repeat("+1", 16383)});
    ASSERT_EQ(just_beyond.size(), 32768u);
    ExpectOverflowFailure(calc, just_beyond);
  });
}

TEST(Limits, TheLongestNameFitsTheNameListAndOneMoreCharacterFails) {
  OnSmallStack([] {
    Evaluator calc;
    const std::string longest =
        Concat({"v", std::string(MAX_TEXT_LENGTH - 3, 'a')});  // "{" name "}"
    EXPECT_EQ(calc.Evaluate(longest + "=1"), "1");
    EXPECT_EQ(calc.GetVariableValue(longest), "1");
    EXPECT_EQ(calc.VarsListUtf8(), longest + "\t=\t1\r\n");

    // Created by the entry's first scan, outside an operand: the call fails.
    Evaluator other;
    const std::string too_long = longest + "a";
    ExpectOverflowFailure(other, too_long);
    EXPECT_EQ(other.GetVariableValue(too_long), "");
    EXPECT_EQ(other.VarsListUtf8(), "");
  });
}

// Names v0000 to v4680: each takes 7 characters of the braced list ("{v0000}"), 4,681 of
// them exactly the 32,767 characters it may hold.
constexpr int FULL_LIST_VARIABLES = static_cast<int>(MAX_TEXT_LENGTH / 7);
constexpr int ASSIGNMENTS_PER_TEXT = 500;

std::string VariableName(int i) {
  std::string digits = std::to_string(i);
  return Concat({"v", std::string(4 - digits.size(), '0'), digits});
}

TEST(Limits, ThousandsOfVariablesUpToTheNameListBound) {
  OnSmallStack([] {
    Evaluator calc;
    for (int first = 0; first < FULL_LIST_VARIABLES; first += ASSIGNMENTS_PER_TEXT) {
      std::string text;
      for (int i = first; i < first + ASSIGNMENTS_PER_TEXT && i < FULL_LIST_VARIABLES; ++i) {
        if (!text.empty()) text += ',';
        text += VariableName(i) + "=" + std::to_string(i);
      }
      ASSERT_EQ(calc.Evaluate(text),
                std::to_string(std::min(first + ASSIGNMENTS_PER_TEXT, FULL_LIST_VARIABLES) - 1));
    }
    const std::string listing = calc.VarsListUtf8();
    std::size_t lines = 0;
    for (std::size_t pos = 0; (pos = listing.find("\r\n", pos)) != std::string::npos; pos += 2) {
      ++lines;
    }
    EXPECT_EQ(lines, static_cast<std::size_t>(FULL_LIST_VARIABLES));
    EXPECT_EQ(listing.substr(0, 11), "v0000\t=\t0\r\n");
    EXPECT_EQ(listing.substr(listing.size() - 14), "v4680\t=\t4680\r\n");
    EXPECT_EQ(calc.GetVariableValue("v4680"), "4680");
    EXPECT_EQ(calc.Evaluate("v0001+v4680"), "4681");

    // The list is full: a new name fails the call wherever it is met outside an operand,
    // and nothing of it is kept.
    ExpectOverflowFailure(calc, "w=1");
    ExpectOverflowFailure(calc, "1+w");
    EXPECT_EQ(calc.GetVariableValue("w"), "");
    EXPECT_EQ(calc.Evaluate("v4680*2"), "9360");
    EXPECT_EQ(calc.VarsListUtf8().size(), listing.size());

    calc.ClearVarList();
    EXPECT_EQ(calc.Evaluate("w=1"), "1");
    EXPECT_EQ(calc.VarsListUtf8(), "w\t=\t1\r\n");
  });
}

std::string Nested(std::string_view open, int depth) {
  return Repeat(open, static_cast<std::size_t>(depth)) + "1" +
         std::string(static_cast<std::size_t>(depth), ')');
}

TEST(Limits, FiveHundredNestedGroupsAndNotOneMore) {
  OnSmallStack([] {
    // Plain groups, groups opened by a sign (the rewriting puts a "0" before it) and
    // function calls: each opens one group per level.
    for (const std::string_view open : {"(", "(-", "abs("}) {
      Evaluator calc;
      EXPECT_EQ(calc.Evaluate(Nested(open, MAX_GROUP_DEPTH)), "1") << open;
      EXPECT_FALSE(calc.ErrorCaptured()) << open;
      EXPECT_EQ(calc.Evaluate(Nested(open, MAX_GROUP_DEPTH + 1)), "Error") << open;
      EXPECT_EQ(calc.ErrorNumber(), ERR_OVERFLOW) << open;
    }
    Evaluator calc;
    EXPECT_EQ(calc.Evaluate(Nested("(", 16000)), "Error");  // 32,001 characters
    EXPECT_EQ(calc.ErrorNumber(), ERR_OVERFLOW);

    // Unbalanced: the rewriting refuses the counts before the grammar meets the bound.
    EXPECT_EQ(calc.Evaluate(std::string(30000, '(') + "1"), "Error");
    EXPECT_EQ(calc.ErrorNumber(), ERR_PARENS);
  });
}

TEST(Limits, ThirtyThousandUnarySigns) {
  OnSmallStack([] {
    struct Row {
      std::string text;
      const char* result;
    };
    // A leading sign becomes a subtraction from 0, the rest stay unary: either way an
    // even number of minus signs keeps the value.
    const Row rows[] = {
        {std::string(30000, '-') + "1", "1"},
        {std::string(30001, '-') + "1", "-1"},
        {Concat({"2*", std::string(30000, '-'), "3"}), "6"},
        {Concat({"1+", Repeat("+-", 15000), "1"}), "2"},
        {std::string(30000, '+') + "1", "1"},
    };
    for (const Row& row : rows) {
      Evaluator calc;
      EXPECT_EQ(calc.Evaluate(row.text), row.result) << row.text.substr(0, 8);
      EXPECT_FALSE(calc.ErrorCaptured());
    }
    // Full-width minus signs: folded, the same as their ASCII forms.
    Evaluator calc;
    EXPECT_EQ(calc.Evaluate(Repeat("\uFF0D", 30000) + "\uFF11"), "1");
  });
}

TEST(Limits, TextsOfWordOperatorsOnly) {
  OnSmallStack([] {
    // What the rewriting makes of the words: six symbols per round, no operand anywhere.
    // The remainder and integer division then see a zero divisor.
    const std::string symbols = Repeat("&|!~%\\", 1391);
    Evaluator canonical;
    EXPECT_EQ(canonical.Evaluate(symbols), "Error");
    EXPECT_EQ(canonical.ErrorNumber(), ERR_BAD_ARGUMENT);

    const std::string words = Repeat("and or xor eqv mod div ", 1391);  // 31,993 characters
    Evaluator calc;
    const std::string result = calc.Evaluate(words);
    EXPECT_EQ(result, "Error");
    EXPECT_EQ(calc.ErrorNumber(), ERR_BAD_ARGUMENT);
    EXPECT_EQ(calc.VarsListUtf8(), "");

    // Word operators between digits: 8,000 "and" become "&".
    const std::string between_digits = Repeat("1and", 8000) + "1";
    Evaluator digits;
    EXPECT_EQ(digits.Evaluate(between_digits), "1");
  });
}

}  // namespace
}  // namespace vandrelcalc
