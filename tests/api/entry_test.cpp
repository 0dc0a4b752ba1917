// The evaluation entry: special inputs, rendering, error state, re-entry and nesting.
#include <gtest/gtest.h>


#include <cmath>
#include <functional>
#include <span>
#include <string>

#include "api/prepared_text.hpp"
#include "base/errors.hpp"
#include "base/fast_paths.hpp"
#include "evaluation/grammar.hpp"
#include "support/documented_stack.hpp"
#include "support/run_size.hpp"
#include "support/test_support.hpp"

namespace vandrelcalc {
namespace {

using testing::RecordingDisplay;
using testing::U16;

TEST(Entry, BlankTextReturnsEmptyAndKeepsTheResult) {
  Evaluator calc;
  RecordingDisplay display;
  calc.SetErrorDisplay(&display);
  calc.Evaluate("2+3");
  for (const char* blank : {"", "   "}) {
    std::u16string exp = U16(blank);
    EXPECT_EQ(calc.GetExpressionValue(exp), u"");
    EXPECT_TRUE(calc.ErrorCaptured());
    EXPECT_EQ(calc.ErrorNumber(), ERR_EMPTY);
    EXPECT_EQ(calc.NumericalResult(), 5.0);
  }
  EXPECT_EQ(display.boxes.size(), 2u);
}

TEST(Entry, CommentOnlyLineIsANoteLine) {
  Evaluator calc;
  calc.Evaluate("1");
  for (const char* note : {"'", "  'a word"}) {
    std::u16string exp = U16(note);
    EXPECT_EQ(calc.GetExpressionValue(exp), u"VandrelCalc Note Line");
    EXPECT_EQ(exp, U16(note));  // unshortened
    EXPECT_FALSE(calc.ErrorCaptured());
    EXPECT_EQ(calc.NumericalResult(), 0.0);
  }
}

TEST(Entry, CommentIsCutOffAndExpComesBackWithoutIt) {
  Evaluator calc;
  std::string exp = "1+2 'sum";
  EXPECT_EQ(calc.GetExpressionValue(exp), "3");
  EXPECT_EQ(exp, "1+2 ");
}

// A value renders by the thresholds whatever computed it: here a variable read back.
TEST(Entry, RenderingThresholds) {
  Evaluator calc;
  calc.SetErrorShowEnabled(false);
  struct Row {
    double v;
    const char16_t* text;
    double numerical;
  };
  const Row rows[] = {
      {ZERO_THRESHOLD, u"0", 0.0},
      {std::ldexp(1.0, -50), u"0", 0.0},
      {std::ldexp(1.0, -43), u"1.13686837721616E-13", std::ldexp(1.0, -43)},
      {std::nan(""), u"Error", 0.0},  // reported as an overflow
      {LARGEST_VALUE, u"Inf", LARGEST_VALUE},
      {INFINITY, u"Inf", LARGEST_VALUE},
      {-LARGEST_VALUE, u"-Inf", -LARGEST_VALUE},
      {1e20, u"1E+20", 1e20},
      {1.5e-7, u"1.5E-07", 1.5e-7},
      {-2.5, u"-2.5", -2.5},
      {123456789012345.0, u"123456789012345", 123456789012345.0},
      {1e15, u"1E+15", 1e15},
  };
  for (const Row& row : rows) {
    calc.SetVariable("v", row.v);
    std::u16string exp = u"v";
    EXPECT_EQ(calc.GetExpressionValue(exp), row.text) << row.v;
    EXPECT_EQ(calc.NumericalResult(), row.numerical) << row.v;
    EXPECT_FALSE(std::signbit(calc.NumericalResult()) && row.numerical == 0) << row.v;
    EXPECT_EQ(calc.ErrorNumber(), std::isnan(row.v) ? ERR_OVERFLOW : -1) << row.v;
  }
}

// A failed assignment can leave a variable NaN (10^300*10^300 stores the infinity, x-x
// then NaN). Whatever reads it back as its value is an error, never "0"; comparisons with
// it stay ordinary truth values and the listing keeps the NaN.
TEST(Entry, AValueThatIsNotANumberIsNoResult) {
  Evaluator calc;
  RecordingDisplay display;
  calc.SetErrorDisplay(&display);
  calc.Evaluate("x = 10^300*10^300");
  calc.Evaluate("z = x-x");
  ASSERT_EQ(calc.ErrorNumber(), ERR_OVERFLOW);
  display.boxes.clear();

  struct Row {
    const char* text;
    const char* result;
    int error;
  };
  const Row rows[] = {
      {"z", "Error", ERR_OVERFLOW},
      {"z+1", "Error", ERR_OVERFLOW},
      {"abs(z)", "Error", ERR_OVERFLOW},
      {"int(z)", "Error", ERR_OVERFLOW},
      {"sgn(z)", "0", -1},
      {"z>1", "0", -1},
      {"z<>z,5", "5", -1},
      {"1/0+z", "Error", ERR_BAD_ARGUMENT},
  };
  for (const Row& row : rows) {
    calc.Evaluate("7");
    EXPECT_EQ(calc.Evaluate(row.text), row.result) << row.text;
    EXPECT_EQ(calc.ErrorNumber(), row.error) << row.text;
    if (row.error != -1) {
      EXPECT_EQ(calc.NumericalResult(), 0.0) << row.text;
    }
  }
  // One box per evaluation with an error, showing its first error.
  ASSERT_EQ(display.boxes.size(), 5u);
  EXPECT_NE(display.boxes[0].text.find(u"6"), std::u16string::npos);
  EXPECT_NE(calc.VarsListUtf8().find("z\t=\t"), std::string::npos);
  EXPECT_NE(calc.VarsListUtf8().find("NAN"), std::string::npos);
}

// A host may end the instance from its own error box; the evaluation runs to its end on
// the state it had (under AddressSanitizer this is where a use after free would show).
TEST(Entry, TheInstanceMayBeReleasedFromItsErrorBox) {
  class Releasing final : public ErrorDisplay {
   public:
    void ShowError(std::u16string_view, std::u16string_view) override {
      ++shown;
      delete calc;
      calc = nullptr;
    }
    Evaluator* calc = nullptr;
    int shown = 0;
  };
  for (const char* text : {"1/0 + sqr(-1) + x", "x = 1/0, y = 2"}) {
    Releasing display;
    display.calc = new Evaluator;
    display.calc->SetErrorDisplay(&display);
    EXPECT_EQ(display.calc->Evaluate(text), "Error");
    EXPECT_EQ(display.shown, 1);
  }
  Releasing display;
  display.calc = new Evaluator;
  display.calc->SetErrorDisplay(&display);
  PreparedExpression prepared = display.calc->Prepare("1/0");
  EXPECT_EQ(prepared.EvaluateNumber(), 0.0);
  EXPECT_THROW(prepared.Evaluate(), CallFailed);  // the instance has ended since
  Releasing bulk;
  bulk.calc = new Evaluator;
  bulk.calc->SetErrorDisplay(&bulk);
  PreparedExpression many = bulk.calc->Prepare("1/x");
  const double xs[] = {1, 0, 2};
  double ys[] = {-1, -1, -1};
  EXPECT_THROW(many.EvaluateMany("x", xs, ys), BulkEvaluationStopped);
  EXPECT_EQ(ys[0], 1.0);
  EXPECT_EQ(ys[1], 0.0);
  EXPECT_TRUE(std::isnan(ys[2]));  // no point after the release
}

TEST(Entry, ErrorBoxTextAndCaption) {
  Evaluator calc;
  RecordingDisplay display;
  calc.SetErrorDisplay(&display);
  calc.SetErrorWindowCaption(u"Oops");
  calc.Evaluate("1/0");
  ASSERT_EQ(display.boxes.size(), 1u);
  EXPECT_EQ(display.boxes[0].caption, u"Oops");
  EXPECT_EQ(display.boxes[0].text,
            u"错误号：5\r\n错误信息：函数自变量参数(或运算符的操作数)无效或错误!");
}

TEST(Entry, NoBoxWhenDisabledButTheSameErrorState) {
  Evaluator calc;
  RecordingDisplay display;
  calc.SetErrorDisplay(&display);
  calc.SetErrorShowEnabled(false);
  EXPECT_EQ(calc.Evaluate("1/0"), "Error");
  EXPECT_TRUE(calc.ErrorCaptured());
  EXPECT_EQ(calc.ErrorNumber(), ERR_BAD_ARGUMENT);
  EXPECT_TRUE(display.boxes.empty());
}

TEST(Entry, ASuccessfulEvaluationClearsTheErrorState) {
  Evaluator calc;
  EXPECT_EQ(calc.ErrorNumber(), -1);
  calc.Evaluate("1/0");
  EXPECT_EQ(calc.ErrorNumber(), ERR_BAD_ARGUMENT);
  EXPECT_EQ(calc.Evaluate("2"), "2");
  EXPECT_FALSE(calc.ErrorCaptured());
  EXPECT_EQ(calc.ErrorNumber(), -1);
}

TEST(Entry, ListingIsRebuiltOnlyWhenTheGrammarRan) {
  Evaluator calc;
  calc.Evaluate("a=1");
  calc.Evaluate("a=2");
  EXPECT_EQ(calc.VarsListUtf8(), "a\t=\t2\r\n");
  calc.Evaluate("");  // blank: not rebuilt
  calc.ClearVarList();
  EXPECT_EQ(calc.VarsListUtf8(), "a\t=\t2\r\n");  // the old listing until the next evaluation
  EXPECT_EQ(calc.GetVariableValue("a"), "");
  calc.Evaluate("b=3");
  EXPECT_EQ(calc.VarsListUtf8(), "b\t=\t3\r\n");
}

// A display that calls back into the instance while its box is up, as a host's message
// loop can.
class ReenteringDisplay : public ErrorDisplay {
 public:
  explicit ReenteringDisplay(Evaluator& calc) : calc_(calc) {}
  void ShowError(std::u16string_view, std::u16string_view) override {
    try {
      calc_.ClearVarList();
    } catch (const CallFailed& failure) {
      clear_refused = failure.kind() == FailureKind::InvalidArgument;
    }
    try {
      calc_.Evaluate("a=99");
    } catch (const CallFailed& failure) {
      evaluate_refused = failure.kind() == FailureKind::InvalidArgument;
    }
    value_seen = calc_.GetVariableValue("a");
    listing_seen = calc_.VarsListUtf8();
  }
  bool clear_refused = false;
  bool evaluate_refused = false;
  std::string value_seen;
  std::string listing_seen;

 private:
  Evaluator& calc_;
};

TEST(Entry, CallsBackIntoARunningEvaluationAreRefused) {
  Evaluator calc;
  calc.Evaluate("a=1,b=2");
  ReenteringDisplay display(calc);
  calc.SetErrorDisplay(&display);
  // The box comes up at 1/0, after a has been assigned 7 and before b is.
  EXPECT_EQ(calc.Evaluate("a=7,1/0,b=8"), "Error");
  EXPECT_TRUE(display.clear_refused);
  EXPECT_TRUE(display.evaluate_refused);
  EXPECT_EQ(display.value_seen, "7");
  EXPECT_EQ(display.listing_seen, "a\t=\t1\r\nb\t=\t2\r\n");  // the last snapshot
  EXPECT_EQ(calc.GetVariableValue("b"), "8");                 // the evaluation finished normally
  EXPECT_EQ(calc.VarsListUtf8(), "a\t=\t7\r\nb\t=\t8\r\n");
}

std::u16string Nested(int depth, std::u16string_view opening = u"(") {
  std::u16string text;
  for (int i = 0; i < depth; ++i) text += opening;
  return text + u"1" + std::u16string(static_cast<std::size_t>(depth), u')');
}

TEST(Entry, NestingIsBoundedAndFitsASmallStack) {
  testing::OnDocumentedStack([] {
    EvaluatorState state;
    RecordingDisplay display;
    state.Errors.Settings.Display = &display;
    EXPECT_EQ(testing::RunCanonical(state, Nested(500)).result, "1");
    const auto too_deep = testing::RunCanonical(state, Nested(501));
    EXPECT_EQ(too_deep.result, "Error");
    EXPECT_EQ(too_deep.error_number, ERR_OVERFLOW);
    EXPECT_EQ(display.boxes.size(), 1u);  // reported once, the rest abandoned
    EXPECT_EQ(testing::RunCanonical(state, Nested(16000)).error_number, ERR_OVERFLOW);
    // Variables assigned before the abandoned part stay, and the listing is rebuilt.
    testing::RunCanonical(state, u"k=3," + Nested(600));
    EXPECT_EQ(Utf16ToUtf8(state.Vars.Listing()), "k\t=\t3\r\n");
  });
}

// Preparing compiles the text with a descent of its own: at the bound it fits the same
// stack, and so does running the program (every variable exists, so the program runs).
TEST(Entry, PreparingAtTheNestingBoundFitsTheSameStack) {
  const char16_t* const openings[] = {u"(", u"sin(", u"-(x+", u"f("};
  testing::OnDocumentedStack([&] {
    Evaluator calc;
    calc.SetErrorShowEnabled(false);
    calc.DefineFunction("f", 1, 1,
                        [](std::span<const double> items) { return HostResult::Of(items[0] + 1); });
    calc.SetVariable("x", 0.5);
    HostWords words;
    words.DefineFunction(u"f", {1, 1, [](std::span<const double>) { return HostResult::Of(0); }});
    for (const char16_t* opening : openings) {
      const std::u16string text = Nested(MAX_GROUP_DEPTH, opening);
      // Without fast paths no text compiles, and the grammar reads it at the same depth.
      if constexpr (FAST_PATHS) {
        ASSERT_TRUE(PrepareText(text, words).program.has_value()) << Utf16ToUtf8(opening);
      }
      PreparedExpression prepared = calc.Prepare(text);
      const std::u16string result = prepared.Evaluate();
      EXPECT_FALSE(calc.ErrorCaptured()) << Utf16ToUtf8(opening);
      std::u16string one_shot = text;
      EXPECT_EQ(result, calc.GetExpressionValue(one_shot)) << Utf16ToUtf8(opening);

      const std::u16string too_deep = Nested(MAX_GROUP_DEPTH + 1, opening);
      EXPECT_FALSE(PrepareText(too_deep, words).program.has_value()) << Utf16ToUtf8(opening);
      EXPECT_EQ(calc.Prepare(too_deep).Evaluate(), u"Error") << Utf16ToUtf8(opening);
      EXPECT_EQ(calc.ErrorNumber(), ERR_OVERFLOW) << Utf16ToUtf8(opening);
    }
    // The results themselves: f counts its calls, and the signs of "-(x+" cancel in pairs.
    EXPECT_EQ(calc.Prepare(Nested(MAX_GROUP_DEPTH, u"f(")).Evaluate(), u"501");
    EXPECT_EQ(calc.Prepare(Nested(MAX_GROUP_DEPTH, u"-(x+")).Evaluate(), u"1");
  });
}

}  // namespace
}  // namespace vandrelcalc
