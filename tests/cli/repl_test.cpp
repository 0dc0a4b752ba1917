// The prompt in process: expressions and commands over plain streams.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/calculator.hpp"
#include "cli/options.hpp"
#include "cli/prompt_interrupts.hpp"
#include "cli/repl.hpp"
#include "vandrelcalc/control.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::cli {
namespace {

// Keeping the streams apart shows where each message went but loses the order between them; a test
// of that order must give both the same stream.
struct Transcript {
  std::string out;
  std::string err;
};

// Prompts go to the same stream as the results and the typed text is not echoed, so "1+2" shows as
// "> 3". The calculator belongs to the caller, who can prepare it before the run and inspect it
// afterwards.
Transcript RunPrompt(const std::string& typed, Calculator& calc, bool note_new_variables = false) {
  std::istringstream in(typed);
  std::ostringstream out;
  std::ostringstream err;
  StreamLineSource lines(in, out, PROMPT);
  Console console(out, err, {.each_result = true});
  EXPECT_EQ(RunRepl(lines, calc, console, note_new_variables), 0);
  return {out.str(), err.str()};
}

std::string Banner() {
  return VersionText() + ": type an expression, :help for the commands, :quit to leave\n";
}

TEST(Repl, VariablesPersistAndCommandsAnswer) {
  Calculator calc;
  // The extra spaces around y and the carriage return after x must not become part of the names.
  // The 5*5 stands after :quit, so it must never be answered.
  const Transcript t = RunPrompt(
      "x = 2\n"
      "x * 3\n"
      ":vars\n"
      ":get x\n"
      ":get  y \n"
      "\n"
      "   \n"
      ":clear\n"
      ":get x\n"
      "x\r\n"
      ":quit\n"
      "5*5\n",
      calc);
  // A line that prints nothing here leaves its prompt open, and the next prompt follows directly.
  // The last one has no newline because :quit ended the run; at the end of input a newline follows
  // it.
  EXPECT_EQ(t.out, Banner() +
                       "> 2\n"
                       "> 6\n"
                       "> x\t=\t2\n"
                       "> 2\n"
                       "> "     // :get y
                       "> > "   // two blank lines: nothing evaluated
                       "> "     // :clear
                       "> "     // :get x
                       "> 0\n"  // x is created again, with 0
                       "> ");
  EXPECT_EQ(t.err, "no variable y\nno variable x\n");
}

TEST(Repl, AFailedCallIsNotedAndThePromptGoesOn) {
  Calculator calc;
  // 40,000 letters exceed the bound of 32,767, so the middle line fails; a keeps its 1 and the
  // last line gives 2.
  const Transcript t = RunPrompt("a=1\n" + std::string(40000, 'a') + "\na+1\n", calc);
  EXPECT_EQ(t.err,
            "vandrelcalc: failed call (overflow): a value or a 32,767-character bound was "
            "exceeded\n");
  EXPECT_EQ(t.out, Banner() + "> 1\n> Error\n> 2\n> \n");
}

TEST(Repl, NamedFormulasRecalculateAndList) {
  Calculator calc;
  // With the error boxes off, the error stream holds just the prompt's own notes.
  calc.SetErrorShowEnabled(false);
  // Changing r must recalculate area: pi*4 is 12.566..., pi*9 is 28.274.... Nothing assigns x, so
  // it reads as 0 and inv divides by zero; half fails because it reads inv. The second removal of
  // half finds nothing left to remove.
  const Transcript t = RunPrompt(
      "r = 2\n"
      ":def area = pi*r^2\n"
      "r = 3\n"
      "area\n"
      ":def inv = 1/x\n"
      ":def half = inv / 2\n"
      ":def a = b + 1\n"
      ":def b = a\n"
      "area = 1\n"
      ":defs\n"
      ":def half =\n"
      ":def half =\n"
      ":def nothing\n",
      calc);
  // a is 1 because b still reads as 0. The refused b leaves no entry in the list, and assigning to
  // area fails without changing its formula.
  EXPECT_EQ(t.out, Banner() +
                       "> 2\n"
                       "> 12.5663706143592\n"
                       "> 3\n"
                       "> 28.2743338823081\n"
                       "> Error\n"
                       "> Error\n"
                       "> 1\n"
                       "> "  // the cycle
                       "> Error\n"
                       "> area = pi*r^2\t28.2743338823081\n"
                       "inv = 1/x\tError\n"
                       "half = inv / 2\tError\n"
                       "a = b + 1\t1\n"
                       "> > > > \n");
  EXPECT_EQ(t.err,
            "error 5: an invalid argument or operand; division by zero\n"
            "failed through inv\n"
            "vandrelcalc: failed call (invalid): the definition would close a cycle: b reads a "
            "reads b\n"
            "no formula half\n"
            "usage: :def NAME = FORMULA\n");
}

TEST(Repl, EndOfInputLeaves) {
  Calculator calc;
  // The last line has no newline and must still be evaluated.
  const Transcript t = RunPrompt("1+2", calc);
  EXPECT_EQ(t.out, Banner() + "> 3\n> \n");
}

TEST(Repl, ErrorBoxComesBeforeTheResult) {
  Calculator calc;
  std::istringstream in("1/0\n");
  std::ostringstream both;
  // Prompt, results and error box share one stream here, so the text records the order in which
  // they were written.
  StreamLineSource lines(in, both, PROMPT);
  Console console(both, both, {.each_result = true});
  RunRepl(lines, calc, console);
  EXPECT_EQ(both.str(), Banner() +
                            "> [岚舟表达式求值控件]发现错误：(\n"
                            "  错误号：5\n"
                            "  错误信息：函数自变量参数(或运算符的操作数)无效或错误!\n"
                            "Error\n"
                            "> \n");
}

TEST(Repl, VarsListsTheVariablesAsTheyAreNow) {
  Calculator calc;
  calc.SetVariable("r", 0.5);  // no evaluation since: listed all the same
  const Transcript t = RunPrompt(":vars\nx = 1/3\n:clear\n:vars\ny = 2\n:vars\n", calc);
  // The first :vars lists r alone, since x is assigned only on the line after it.
  EXPECT_EQ(t.out, Banner() +
                       "> r\t=\t0.5\n"
                       "> 0.333333333333333\n"
                       "> > (no variables listed)\n"  // after :clear, none
                       "> 2\n"
                       "> y\t=\t2\n"
                       "> \n");
  // The calculator's own list ends its lines with a carriage return and a newline, where the
  // prompt prints a newline only.
  EXPECT_EQ(calc.CurrentVarsList(), "y\t=\t2\r\n") << "the listing's own format";
}

// An output stream that hands on what is written only when it is flushed, as standard
// output into a pipe does.
class FlushedOnly : public std::stringbuf {
 public:
  // What a reader at the far end of the pipe would have received so far.
  std::string delivered;

 protected:
  // Called when the stream is flushed. The buffer is emptied after it is handed on, or the next
  // flush would deliver the same text again; 0 reports success.
  int sync() override {
    delivered += str();
    str({});
    return 0;
  }
};

// Lines typed one by one; what had reached standard output when each was asked for.
class WatchingLineSource : public LineSource {
 public:
  WatchingLineSource(std::vector<std::string> lines, const FlushedOnly& out)
      : lines_(std::move(lines)), out_(out) {}
  // The snapshot comes first, before the check for the end, so the final call that returns false
  // is recorded too: three lines leave four entries.
  bool ReadLine(std::string& line) override {
    seen.push_back(out_.delivered);
    if (next_ == lines_.size()) return false;
    line = lines_[next_++];
    return true;
  }
  std::vector<std::string> seen;

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  // A reference, so that each read sees the buffer as it is at that moment; the buffer must
  // outlive this source.
  const FlushedOnly& out_;
};

TEST(Repl, AnswersReachAPipeBeforeTheNextLineIsRead) {
  Calculator calc;
  FlushedOnly buffer;
  std::ostream out(&buffer);
  std::ostringstream err;
  // This source writes no prompt, so only the banner and the answers reach the buffer. The second
  // line lacks its closing bracket and gives Error.
  WatchingLineSource lines({"6*7", "2*(3", "x = 5"}, buffer);
  Console console(out, err, {.each_result = false, .around_notes = false});
  EXPECT_EQ(RunRepl(lines, calc, console), 0);
  // Entry n holds the answers to the n lines before it, counting from 0. An answer left unflushed
  // would be missing from the entry that follows it.
  EXPECT_EQ(lines.seen, (std::vector<std::string>{Banner(), Banner() + "42\n",
                                                  Banner() + "42\nError\n",
                                                  Banner() + "42\nError\n5\n"}));
}

TEST(Repl, CommandMistakesAndTheShellCommands) {
  Calculator calc;
  const Transcript t = RunPrompt(":vars\n:bogus\n:clear now\n:get\n:help\n", calc);
  // The help text is searched for one entry rather than compared whole, so other wording in it can
  // change freely.
  EXPECT_NE(t.out.find("(no variables listed)\n"), std::string::npos);
  EXPECT_NE(t.out.find(":get NAME"), std::string::npos) << ":help lists the commands";
  EXPECT_EQ(t.err,
            "unknown command :bogus; :help lists the commands\n"
            ":clear takes no argument\n"
            "usage: :get NAME\n");
}

TEST(Repl, ExtrasCommandAndItsNotes) {
  Calculator calc;
  // The cube root of -8 is -2 while the functions are on. Once they are off, pow is free to become
  // a variable, and that variable then blocks switching them on again.
  const Transcript t = RunPrompt(
      ":extras\n"
      ":extras on\n"
      ":extras\n"
      "cbrt(-8)\n"
      ":extras off\n"
      "pow = 2\n"
      ":extras on\n"
      "pow\n"
      ":extras maybe\n",
      calc);
  // Commands that answer on the error stream leave only their prompt here; the refused :extras on
  // prints no Error, and pow still reads 2.
  EXPECT_EQ(t.out, Banner() + "> > > > -2\n> > 2\n> > 2\n> > \n");
  EXPECT_EQ(t.err,
            "the extra functions are off; :extras on|off switches them\n"
            "the extra functions are on; :extras on|off switches them\n"
            "vandrelcalc: failed call (invalid): the extra functions cannot be "
            "defined: pow is a variable of this instance\n"
            "usage: :extras on|off\n");
  EXPECT_FALSE(calc.ExtraFunctions()) << "the refused :extras on left them off";
}

TEST(Repl, ANameReadBeforeAnythingAssignedItIsNoted) {
  Calculator calc;
  calc.SetErrorShowEnabled(false);
  // The misspelt raduis reads as 0, so the product is 0. Names are noted in lower case, C as c,
  // and a line with several parts shows the value of its last part.
  const Transcript t = RunPrompt(
      "radius = 2\n"
      "3.14*raduis^2\n"
      "raduis + 1\n"                // known now: no second note
      "a = b + C, d = 1\n"          // b and c read, a and d assigned
      "u == 1, f <= 2, g=3\n"       // comparisons read
      "h = h + 1\n"                 // assigned here, so not noted
      ":strict on\n"
      "k + 1\n",
      calc, true);
  EXPECT_EQ(t.out, Banner() + "> 2\n> 0\n> 1\n> 1\n> 3\n> 1\n> > Error\n> \n");
  EXPECT_EQ(t.err,
            "raduis is a new variable (0)\n"
            "b is a new variable (0)\n"
            "c is a new variable (0)\n"
            "u is a new variable (0)\n"
            "f is a new variable (0)\n");
  // Under strict names the failed line must not leave k behind as a variable.
  EXPECT_FALSE(calc.VariableNumber("k"));
  // Without the notes (--quiet-errors), the prompt says nothing of them.
  Calculator quiet;
  EXPECT_EQ(RunPrompt("raduis\n", quiet).err, "");
}

TEST(Repl, StrictCommandAndItsNotes) {
  Calculator calc;
  calc.SetErrorShowEnabled(false);
  // Strict names refuse reading an unassigned r, but assigning it still creates it: r = 2, then
  // r*3 gives 6. Once they are off, s is created on sight with 0.
  const Transcript t = RunPrompt(
      ":strict\n"
      ":strict on\n"
      ":strict\n"
      "r\n"
      "r = 2\n"
      "r*3\n"
      ":strict off\n"
      "s\n"
      ":strict maybe\n",
      calc);
  EXPECT_EQ(t.out, Banner() + "> > > > Error\n> 2\n> 6\n> > 0\n> > \n");
  EXPECT_EQ(t.err,
            "strict names are off; :strict on|off switches them\n"
            "strict names are on; :strict on|off switches them\n"
            "usage: :strict on|off\n");
  EXPECT_FALSE(calc.StrictNames());
  calc.SetStrictNames(true);
  calc.PlaceNewInstance();  // the host's choice stays for the instance that replaces it
  // r held 2 in the old instance. Error 4 here shows both that the new one starts without it and
  // that strict names still apply.
  EXPECT_EQ(calc.Evaluate("r"), "Error");
  EXPECT_EQ(calc.ErrorNumber(), 4);
}

TEST(Repl, AboutShowsTheControlsAboutBoxOnStandardError) {
  Calculator calc;
  const Transcript t = RunPrompt("x=1\n:about\n:get x\n", calc);
  EXPECT_EQ(t.out, Banner() + "> 1\n> > 1\n> \n") << "the box changes nothing";
  // The caption and maker lines come from the control's UTF-16 constants, converted for the
  // stream; the spaces in the literal lines count in the comparison.
  EXPECT_EQ(t.err, Utf16ToUtf8(control::ABOUT_CAPTION) + "\n" +
                       "       岚舟表达式求值控件(VandrelCalcLib)  　　  　　 \n"
                       "                  V3.4\n"
                       "  \n"
                       "  " +
                       Utf16ToUtf8(control::ABOUT_MAKER_LINES[0]) + "\n" + "  " +
                       Utf16ToUtf8(control::ABOUT_MAKER_LINES[1]) + "\n");
}

TEST(Repl, WordsThatLookLikeCommandsAreVariablesWithAHint) {
  Calculator calc;
  // The hint comes only for a bare word, so quit+1 and quit=5 get none. It repeats the spelling as
  // typed, Exit, while the list shows exit.
  const Transcript t = RunPrompt("quit\n Exit \nhelp\nCLEAR\nquit+1\nquit=5\n:vars\n:q\n7\n", calc);
  EXPECT_EQ(t.out, Banner() + "> 0\n> 0\n> 0\n> 0\n> 1\n> 5\n> " +
                       "quit\t=\t5\nexit\t=\t0\nhelp\t=\t0\nclear\t=\t0\n> ")
      << "evaluated as names, CLEAR too; :q leaves before 7";
  EXPECT_EQ(t.err,
            ":quit leaves; quit is a variable here\n"
            ":quit leaves; Exit is a variable here\n"
            ":help lists the commands; help is a variable here\n"
            ":clear removes every variable; CLEAR is a variable here\n");
}

// ans as main offers it at the prompt: the last number result, 0 before the first, a
// constant (error 7 for an assignment, in no listing) until :ans off makes it a name again.
TEST(Repl, AnsIsTheLastResultAndReadOnly) {
  Calculator calc;
  calc.SetErrorShowEnabled(false);
  calc.OfferAnswer(true);
  // ans goes 0, 42, 43, then 21.5 from x = ans/2. After :ans off the name is an ordinary variable
  // holding 5, and :ans on is refused until :clear removes it.
  const Transcript t = RunPrompt(
      "ans\n6*7\nans+1\n1/0\n'note\nans\nans = 1\nx = ans/2\n:vars\n:get ans\n"
      ":ans\n:ans maybe\n:ans off\nans\nans = 5\n:ans on\n:clear\n:ans on\nans\n",
      calc);
  EXPECT_EQ(t.out, Banner() +
                       "> 0\n> 42\n> 43\n"
                       "> Error\n> VandrelCalc Note Line\n> 43\n"  // neither is a result
                       "> Error\n"                                 // ans = 1
                       "> 21.5\n> x\t=\t21.5\n> > > > "
                       "> 0\n> 5\n"      // off: a variable, created on sight
                       "> > > > 21.5\n"  // on again: the value it had
                       "> \n");
  EXPECT_EQ(t.err,
            "no variable ans\n"
            "usage: :ans on|off (ans is on)\n"
            "usage: :ans on|off (ans is on)\n"
            "ans is a variable here; :clear removes it\n");
  // The last evaluation at the prompt succeeded, which reads as -1; the refused assignment below
  // sets 7.
  EXPECT_EQ(calc.ErrorNumber(), -1);
  EXPECT_EQ(calc.Evaluate("ans = 1"), "Error");
  EXPECT_EQ(calc.ErrorNumber(), 7);
}

// Every front end answers through the same step, and a new instance starts ans at 0.
TEST(Repl, AnsFollowsTheInstance) {
  Calculator calc;
  calc.OfferAnswer(true);
  calc.Evaluate("2^10");
  // Done after the evaluation, and with the result as text: this is what the next ans reads.
  calc.KeepAnswer("1024");
  EXPECT_EQ(calc.Evaluate("ans"), "1024");
  calc.PlaceNewInstance();
  EXPECT_EQ(calc.Evaluate("ans"), "0");
  // ans has just been read, yet it must not have been created as a variable.
  EXPECT_TRUE(calc.VariableNames().empty());
}

TEST(Repl, InvalidUtf8IsNamedAndTheRunGoesOn) {
  Calculator calc;
  // \xe4\xb8 is a three-byte character cut short, after the bytes 2 and + at positions 0 and 1,
  // hence byte 2. For :get the position counts from the start of the name.
  const Transcript t = RunPrompt("a=1\n2+\xe4\xb8\n:get \xff\na+1\n", calc);
  EXPECT_EQ(t.out, Banner() + "> 1\n> Error\n> > 2\n> \n");
  EXPECT_EQ(t.err,
            "vandrelcalc: invalid UTF-8 at byte 2; the text was not evaluated\n"
            "vandrelcalc: invalid UTF-8 at byte 0 of the name\n");
}

// Ctrl-C while a line's recalculation runs stops it; the prompt goes on with the next line.
TEST(Repl, CtrlCStopsARecalculationAndThePromptGoesOn) {
  Calculator calc;
  // A fan long enough that Ctrl-C comes while it is recalculated, in every build.
  std::string heavy = "r";
  // 200 sines in each of 1500 formulas make 300,000 for one change of r, as every formula reads
  // it.
  for (int i = 0; i < 200; ++i) heavy += " + sin(r)";
  FormulaSet& formulas = calc.Formulas();
  for (int i = 0; i < 1500; ++i) formulas.Define("f" + std::to_string(i), heavy);
  // Must come before the thread starts: by default SIGINT would end the whole test process.
  CatchPromptInterrupts();
  std::atomic<bool> running{true};
  std::thread ctrl_c([&] {
    while (running) {  // until the prompt ends: one may come before the line runs
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ::kill(::getpid(), SIGINT);
    }
  });
  const Transcript t = RunPrompt("r = 1\n2+2\n", calc);
  // Clear the flag, join, then take what is pending: only after the join can no further signal be
  // sent, so nothing is left over for a later test.
  running = false;
  ctrl_c.join();
  static_cast<void>(TakePromptInterrupt());
  // The assignment itself still answers 1; only the formulas that depend on r were cut off.
  EXPECT_EQ(t.out, Banner() + "> 1\n> 4\n> \n");
  // How many formulas are stale depends on timing, so only the fixed start and end of the note are
  // compared.
  EXPECT_TRUE(t.err.starts_with("recalculation stopped: ")) << t.err;
  EXPECT_TRUE(t.err.ends_with(" are stale (Error) until an input changes\n")) << t.err;
  // The stop may come before the first formula as well as between any two: some are stale.
  EXPECT_FALSE(calc.Formulas().Stale().empty());
  // Without Ctrl-C the next change recalculates them.
  calc.SetFormulaCancelFlag(nullptr);
  // The new value differs from the 1 typed before, so the formulas have a changed input, and they
  // must be up to date by the time this call returns.
  calc.SetVariable("r", 2);
  EXPECT_TRUE(calc.Formulas().Stale().empty());
}

}  // namespace
}  // namespace vandrelcalc::cli
