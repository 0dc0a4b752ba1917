// The explanation of an evaluation's first error: its lines, and the caret line lined up
// under East Asian wide characters; through pipes and at the prompt.
#include <gtest/gtest.h>

#include <string>

#include "cli/error_gloss.hpp"
#include "cli_process.hpp"
#include "vandrelcalc/evaluator.hpp"

namespace vandrelcalc::cli {
namespace {

using testing::ProcessResult;
using testing::PromptConversation;
using testing::RunCli;

// Evaluates text on an instance of its own, so no variable carries over from one case to the next.
// The same text goes to FormatErrorGloss, because the diagnostic's positions refer to it. With
// columns at 0 the width counts as unknown and the text line is never cut.
std::string GlossOf(const std::string& text, std::size_t columns = 0) {
  Evaluator evaluator;
  evaluator.SetErrorShowEnabled(false);
  evaluator.Evaluate(text);
  return FormatErrorGloss(evaluator.LastDiagnostic(), text, columns);
}

// The caret line repeats the two-column indent, then counts terminal columns instead of characters
// or bytes. In "１＋ｘ＄" the name starts after two wide characters, so 2 + 2*2 = 6 spaces come before
// the carets, and its two characters take 2*2 = 4 carets. The expected strings have no line end
// after the carets: the caller has to add it.
TEST(ErrorGloss, CaretsStandUnderTheSpanInTerminalColumns) {
  struct Case {
    std::string text;
    std::string gloss;
  };
  const Case cases[] = {
      {"2*(3+4",
       "error 1: parentheses do not balance (括号不配对!)\n"
       "  2*(3+4\n"
       "    ^"},
      // Full-width characters take two columns each, before the span and under it.
      {"１＋ｘ＄",
       "error 8: not a valid name (标识符命名错误!)\n"
       "  １＋ｘ＄\n"
       "      ^^^^"},
      {"１２＋３／０ ' 中文",
       "error 5: an invalid argument or operand (函数自变量参数(或运算符的操作数)无效或错误!)\n"
       "hint: division by zero\n"
       "  １２＋３／０ ' 中文\n"
       "          ^^"},
      // A point at the end; a TAB shows as a space, a LF as its picture.
      {"1+\t",
       "error 0: syntax error: an operand or operator is missing or out of place "
       "(表达式语法错误!)\n"
       "  1+ \n"
       "    ^"},
      {"1+\n2",
       "error 3: a character that starts no token (表达式中出现了无法识别的标识符!)\n"
       "  1+\u240A2\n"
       "    ^"},
  };
  for (const Case& c : cases) EXPECT_EQ(GlossOf(c.text), c.gloss) << c.text;
  // The width doesn't follow from the byte length: U+00E9 takes two bytes in UTF-8 but one column,
  // like the ASCII letter.
  EXPECT_EQ(ColumnsOf(U'a'), 1);
  EXPECT_EQ(ColumnsOf(U'中'), 2);
  EXPECT_EQ(ColumnsOf(U'Ｘ'), 2);
  EXPECT_EQ(ColumnsOf(U'\u00e9'), 1);
}

// The width includes the indent, and each "…" takes one column. In the first case 2 + 1 + 16 + 1 =
// 20 columns are used, and the caret comes after 2 + 1 + 7 = 10 spaces, the 7 being "+7+8+9+". A
// wide character that would fit only by half is dropped, so a line may end one column short: eight
// wide characters give 2 + 16 + 1 = 19, and a ninth would make 21.
TEST(ErrorGloss, ALineWiderThanTheTerminalShowsAWindowAroundTheError) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t columns;
    std::string lines;  // the text line and the caret line
  };
  // The parenthesis stands at index 18, so where the line is shown whole the caret follows 2 + 18
  // = 20 spaces. At a width of 13 nothing is cut, though the line doesn't fit.
  const std::string open = "1+2+3+4+5+6+7+8+9+(10+11+12+13+14";
  const Case cases[] = {
      {"cut at both ends", open, 20, "  …+7+8+9+(10+11+12…\n          ^"},
      {"the start kept", "(1+2+3+4+5+6+7+8+9+10+11+12+13+14", 20,
       "  (1+2+3+4+5+6+7+8+…\n  ^"},
      {"a point past the end stays on the line", "1+2+3+4+5+6+7+8+9+10+11+12+13+14+", 20,
       "  …+10+11+12+13+14+\n                   ^"},
      {"a span wider than the window from its start", "中文中文中文中文中文+1$+中文中文中文中文中文",
       20, "  中文中文中文中文…\n  ^^^^^^^^^^^^^^^^"},
      {"a wide character cut at the window's edge left out", "１２３４５６７８９０１２＋（１", 20,
       "  …８９０１２＋（１\n               ^^"},
      {"exactly as wide as the terminal", "1+2+3+4+5+6+7+8+9+(10", 23,
       "  1+2+3+4+5+6+7+8+9+(10\n                    ^"},
      {"one column wider", "1+2+3+4+5+6+7+8+9+(10", 22,
       "  …2+3+4+5+6+7+8+9+(10\n                   ^"},
      {"too narrow a terminal for a window", open, 13, "  " + open + "\n                    ^"},
      {"an unknown width", open, 0, "  " + open + "\n                    ^"},
  };
  for (const Case& c : cases) {
    const std::string gloss = GlossOf(c.text, c.columns);
    // Drops the message line, which is the same for every width. This works because none of these
    // errors has a hint; a hint line would come before the text line and end up in the comparison.
    EXPECT_EQ(gloss.substr(gloss.find('\n') + 1), c.lines) << c.what;
  }
}

// The explanation as the program writes it, with the line end that FormatErrorGloss leaves off.
const std::string GLOSS_OPEN =
    "error 1: parentheses do not balance (括号不配对!)\n"
    "  2*(3+4\n"
    "    ^\n";

// The comparisons cover the whole of standard error, so a stray box or a second explanation fails
// them too.
TEST(ErrorGloss, OnStandardErrorThroughPipesWhenAskedFor) {
  // Arguments and lines alike; the results on standard output stay as they are.
  const ProcessResult arguments = RunCli({"--explain-errors", "--no-error-box", "2*(3+4", "1+1"});
  EXPECT_EQ(arguments.out, "Error\n2\n");
  EXPECT_EQ(arguments.err, GLOSS_OPEN);
  // One failed expression is enough for exit status 1, even when a later one succeeds.
  EXPECT_EQ(arguments.exit_status, 1);
  const ProcessResult lines = RunCli({"--explain-errors", "--no-error-box"}, "1+1\n2*(3+4\n");
  EXPECT_EQ(lines.out, "2\nError\n");
  EXPECT_EQ(lines.err, GLOSS_OPEN);
  // One block: the box's caption, then the explanation, which holds the box's text.
  const ProcessResult boxed = RunCli({"--explain-errors", "--caption", "c", "2*(3+4"});
  // The box's own number and message lines are absent: with an explanation only the caption is
  // left of the box.
  EXPECT_EQ(boxed.err, "c\n" + GLOSS_OPEN);
  // The box alone where no explanation is asked for, as the component shows it.
  EXPECT_EQ(RunCli({"--caption", "c", "2*(3+4"}).err, "c\n  错误号：1\n  错误信息：括号不配对! \n");
  // A hint names the common functions by the calculator's option.
  EXPECT_EQ(RunCli({"--explain-errors", "--no-error-box", "floor(2.7)"}).err,
            "error 0: syntax error: an operand or operator is missing or out of place "
            "(表达式语法错误!)\n"
            "hint: floor is not a function; did you mean int? (floor comes with --extras)\n"
            "  floor(2.7)\n"
            "  ^^^^^\n");
  // Pipes show none unless asked; --quiet-errors shows none.
  EXPECT_EQ(RunCli({"--no-error-box", "2*(3+4"}).err, "");
  // --quiet-errors wins over --explain-errors when both are given.
  EXPECT_EQ(RunCli({"--explain-errors", "--quiet-errors", "--no-error-box", "2*(3+4"}).err, "");
}

TEST(ErrorGloss, AtThePromptOneBlockPerError) {
  PromptConversation prompt({});
  ASSERT_TRUE(prompt.WaitFor("> "));
  prompt.Type("2*(3+4\n");
  // One unbroken string from the echo to the next prompt pins the order and leaves no room for
  // other output in between: caption, explanation, result, prompt.
  EXPECT_TRUE(prompt.WaitFor("2*(3+4\r\n"
                             "[岚舟表达式求值控件]发现错误：(\r\n"
                             "error 1: parentheses do not balance (括号不配对!)\r\n"
                             "  2*(3+4\r\n"
                             "    ^\r\n"
                             "Error\r\n> "));
  prompt.Type(":quit\n");
  const ProcessResult r = prompt.Finish();
  EXPECT_EQ(r.exit_status, 0);
  // Looks through the whole screen for the box's number line, which the explanation replaces.
  EXPECT_EQ(r.out.find("错误号"), std::string::npos) << r.out;
}

// The width comes from the pseudo-terminal here and not from an argument, and has to give the same
// window as the 20-column case of GlossOf.
TEST(ErrorGloss, AtANarrowTerminalTheTextLineFitsIt) {
  PromptConversation prompt({"--no-error-box"}, {}, 20);
  ASSERT_TRUE(prompt.WaitFor("> "));
  prompt.Type("1+2+3+4+5+6+7+8+9+(10+11+12+13+14\n");
  // The wait starts at the end of the message line, so the test doesn't depend on how the terminal
  // echoes an input line wider than itself.
  EXPECT_TRUE(prompt.WaitFor("(括号不配对!)\r\n"
                             "  …+7+8+9+(10+11+12…\r\n"
                             "          ^\r\n"
                             "Error\r\n"));
  ASSERT_TRUE(prompt.WaitFor("> "));
  prompt.Type(":quit\n");
  EXPECT_EQ(prompt.Finish().exit_status, 0);
}

TEST(ErrorGloss, AtThePromptByDefault) {
  {
    // The inner scope ends the first process and its terminal before the second one starts.
    PromptConversation prompt({"--no-error-box"});
    ASSERT_TRUE(prompt.WaitFor("> "));
    prompt.Type("中文+2x\n");
    // The terminal turns "\n" into CR LF.
    EXPECT_TRUE(
        prompt.WaitFor("error 8: not a valid name (标识符命名错误!)\r\n"
                       "  中文+2x\r\n"
                       "  ^^^^\r\n"
                       "Error\r\n"));
    ASSERT_TRUE(prompt.WaitFor("> "));
    // The span covers the whole conditional, nine columns with its spaces, and the hint rewrites
    // it with the operands as typed.
    prompt.Type("x ? 1 : 2\n");
    EXPECT_TRUE(
        prompt.WaitFor("error 8: not a valid name (标识符命名错误!)\r\n"
                       "hint: \"?\" is not an operator; write iif(x, 1, 2)\r\n"
                       "  x ? 1 : 2\r\n"
                       "  ^^^^^^^^^\r\n"
                       "Error\r\n"));
    ASSERT_TRUE(prompt.WaitFor("> "));
    prompt.Type(":quit\n");
    EXPECT_EQ(prompt.Finish().exit_status, 0);
  }
  PromptConversation quiet({"--no-error-box", "--quiet-errors"});
  ASSERT_TRUE(quiet.WaitFor("> "));
  quiet.Type("2*(3+4\n");
  // The result follows the echo directly, which leaves no place for an explanation.
  EXPECT_TRUE(quiet.WaitFor("2*(3+4\r\nError\r\n"));
  ASSERT_TRUE(quiet.WaitFor("> "));
  quiet.Type(":quit\n");
  EXPECT_EQ(quiet.Finish().out.find("error 1"), std::string::npos);
}

}  // namespace
}  // namespace vandrelcalc::cli
