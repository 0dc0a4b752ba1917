// The built vandrelcalc in each of its modes: arguments, piped lines, --json, the prompt.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_process.hpp"
#include "vandrelcalc/control.hpp"
#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::cli {
namespace {

using nlohmann::json;
using testing::CliConversation;
using testing::ProcessResult;
using testing::PromptConversation;
using testing::RunCli;
using testing::RunCliAtPrompt;
using testing::Streams;

// An upper bound for a slow machine: it is used up only when no answer comes.
constexpr std::chrono::milliseconds ANSWER_TIMEOUT{30000};

// The error box as it appears on standard error: the default caption, then the number and the
// message, each indented by two spaces and ended by LF. The --json answers carry the same text
// with CR LF and no indent.
const std::string BOX_5 =
    "[岚舟表达式求值控件]发现错误：(\n"
    "  错误号：5\n"
    "  错误信息：函数自变量参数(或运算符的操作数)无效或错误!\n";
// The space before the line end belongs to the message of error 1, and comparisons with the whole
// of standard error need it.
const std::string BOX_1 =
    "[岚舟表达式求值控件]发现错误：(\n"
    "  错误号：1\n"
    "  错误信息：括号不配对! \n";

// The third argument reads the x that the second one assigned, which gives 2*3 = 6. "-5+1" starts
// with a dash and still has to be taken as an expression, not as an option.
TEST(Arguments, OneInstanceOneResultLineEach) {
  const ProcessResult r = RunCli({"1+2", "x=2", "x*3", "-5+1"});
  EXPECT_EQ(r.out, "3\n2\n6\n-4\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_status, 0);
}

// An error doesn't stop the run: the second argument is evaluated, but the exit status still
// reports the first one's failure.
TEST(Arguments, AnErrorShowsItsBoxAndSetsTheExitStatus) {
  const ProcessResult r = RunCli({"1/0", "1+1"});
  EXPECT_EQ(r.out, "Error\n2\n");
  EXPECT_EQ(r.err, BOX_5);
  EXPECT_EQ(r.exit_status, 1);
}

TEST(Arguments, NoErrorBoxAndCaptionOptions) {
  const ProcessResult quiet = RunCli({"--no-error-box", "1/0"});
  // The option removes only the box: the result line and the exit status stay as they are with it.
  EXPECT_EQ(quiet.out, "Error\n");
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.exit_status, 1);

  const ProcessResult captioned = RunCli({"--caption", "计算出错", "(1"});
  EXPECT_EQ(captioned.err, "计算出错\n  错误号：1\n  错误信息：括号不配对! \n");

  // The control's setter: a blank caption becomes its caption for blank ones.
  const ProcessResult blank = RunCli({"--caption", "  ", "(1"});
  // The constant is UTF-16, as the control holds it, so it is converted before it is compared with
  // the program's UTF-8 output.
  EXPECT_EQ(blank.err, Utf16ToUtf8(control::BLANK_ERROR_CAPTION) +
                           "\n  错误号：1\n  错误信息：括号不配对! \n");
}

// Arguments are counted from 1 and bytes from 0. In "3*\xe4\xb8" the sequence that lacks its third
// byte starts after "3" and "*", at byte 2. "Error" takes the place of the result, so output lines
// and arguments still match one to one.
TEST(Arguments, InvalidUtf8IsNamedAndTheRunGoesOn) {
  const ProcessResult r = RunCli({"1+1", "3*\xe4\xb8", "2+2"});
  EXPECT_EQ(r.out, "2\nError\n4\n");
  EXPECT_EQ(r.err,
            "vandrelcalc: argument 2: invalid UTF-8 at byte 2; the text was not evaluated\n");
  EXPECT_EQ(r.exit_status, 1);
}

TEST(Arguments, FullWidthTextReachesTheInstanceIntact) {
  const std::string full_width = "１＋２";
  const ProcessResult r = RunCli({"--no-error-box", full_width});
  // The expected line comes from an instance in this process. The test therefore fixes that the
  // text arrives unchanged, not what the language makes of full-width digits.
  EXPECT_EQ(r.out, Evaluator{}.Evaluate(full_width) + "\n");
}

TEST(PipedLines, EachLineIsAnExpression) {
  // Six lines give six answers: the CR of a CR LF is no part of the expression, an empty line is
  // answered by an empty line, and the last line counts without an LF.
  const ProcessResult r = RunCli({}, "x=2\nx*3\n(1\r\n1+1\r\n\n7");
  EXPECT_EQ(r.out, "2\n6\nError\n2\n\n7\n");
  EXPECT_EQ(r.err, BOX_1);
  EXPECT_EQ(r.exit_status, 1);
}

// Off unless asked for, in every mode: without --extras round is no function.
TEST(Extras, TheOptionDefinesTheCommonFunctionsInEveryMode) {
  const ProcessResult plain = RunCli({"--no-error-box", "round(2.5)"});
  EXPECT_EQ(plain.out, "Error\n");
  EXPECT_EQ(plain.exit_status, 1);

  // round(2.5) gives 3, so a half is rounded up here and not to the even neighbour 2. asin(2) lies
  // outside the function's domain and fails with the calculator's own error 5.
  const ProcessResult arguments = RunCli({"--extras", "round(2.5)", "asin(2)", "pow(2,10)"});
  EXPECT_EQ(arguments.out, "3\nError\n1024\n");
  EXPECT_EQ(arguments.err, BOX_5);
  EXPECT_EQ(arguments.exit_status, 1);

  // floor goes towards minus infinity: -2.5 becomes -3, where cutting off the fraction would give
  // -2. In the second line atan2(0,1) adds 0, so the 15 is the logarithm alone.
  const ProcessResult piped = RunCli({"--extras"}, "floor(-2.5)\nlog10(1E+15)+atan2(0,1)\n");
  EXPECT_EQ(piped.out, "-3\n15\n");
  EXPECT_EQ(piped.exit_status, 0);

  // Kept by every instance of the run, a new one too.
  const ProcessResult answers =
      RunCli({"--json", "--extras"},
             "{\"op\":\"new\"}\n{\"op\":\"eval\",\"exp\":\"hypot(3,4)\",\"vars\":false}\n");
  // The first line answers "new", so parsing starts after its LF. What is left is a single answer,
  // and the parser accepts the line end after it.
  const auto answer = json::parse(answers.out.substr(answers.out.find('\n') + 1));
  EXPECT_EQ(answer["result"], "5") << answers.out;
}

TEST(Scripts, BlankTextsAnswerAnEmptyLineAndAreNoError) {
  // Five lines: "1", an empty one, space and TAB before CR LF, "2", and a TAB that the end of
  // input closes. Each one gets its output line, so a script can still match answers to lines.
  const ProcessResult piped = RunCli({}, "1\n\n \t\r\n2\n\t");
  EXPECT_EQ(piped.out, "1\n\n\n2\n\n");
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.exit_status, 0);

  const ProcessResult arguments = RunCli({"1", "", " \t ", "2"});
  EXPECT_EQ(arguments.out, "1\n\n\n2\n");
  EXPECT_EQ(arguments.err, "");
  EXPECT_EQ(arguments.exit_status, 0);

  // Other spaces are the language's to judge: a full-width space alone is its error 2.
  const ProcessResult full_width = RunCli({"--no-error-box"}, "\xe3\x80\x80\n");
  // The result is empty here as well, not "Error", so only the exit status tells this line from a
  // blank one.
  EXPECT_EQ(full_width.out, "\n");
  EXPECT_EQ(full_width.exit_status, 1);
}

TEST(Scripts, AByteOrderMarkStartingTheInputIsSkipped) {
  const std::string mark = "\xef\xbb\xbf";
  const ProcessResult r = RunCli({}, mark + "1+1\n2\n");
  EXPECT_EQ(r.out, "2\n2\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_status, 0);

  // Only at the start of input: further on it is text like any other.
  const ProcessResult later = RunCli({"--no-error-box"}, "1\n" + mark + "2\n");
  // The expected output comes from passing the same bytes as an argument, so the test needs no
  // statement of what the language does with the mark.
  EXPECT_EQ(later.out, "1\n" + RunCli({"--no-error-box", mark + "2"}).out);

  // This variable hides the json type until the end of the test. A name that nothing has assigned
  // is answered with an empty value, not with a failure.
  const ProcessResult json = RunCli({"--json"}, mark + "{\"op\":\"get\",\"name\":\"x\"}\n");
  EXPECT_EQ(json.out, "{\"value\":\"\"}\n");
}

TEST(Scripts, CrOnlyLineEndsGetANoteOnce) {
  // LF ends three lines here: "1\r2\r3", "4" and "5\r6". The third has a lone CR too, but only the
  // first such line is noted.
  const ProcessResult r = RunCli({"--no-error-box"}, "1\r2\r3\n4\n5\r6\n");
  EXPECT_EQ(r.err,
            "vandrelcalc: line 1: a CR without LF; lines end at LF or CR LF, so CR-only line "
            "ends read as one line\n");
  EXPECT_EQ(r.out, RunCli({"--no-error-box", "1\r2\r3", "4", "5\r6"}).out)
      << "the lines are evaluated as they are";
}

TEST(PipedLines, CleanInputExitsZero) {
  const ProcessResult r = RunCli({}, "1+2\n2*3\n");
  EXPECT_EQ(r.out, "3\n6\n");
  EXPECT_EQ(r.exit_status, 0);
}

// With both outputs on one stream their order can be compared. Earlier results have to be written
// out before a box: if "2" were still in a buffer, it would appear after the box of the next line.
TEST(PipedLines, BoxesInterleaveWithResultsInOrder) {
  const ProcessResult r = RunCli({}, "1+1\n1/0\n2+2\n", Streams::Merged);
  EXPECT_EQ(r.out, "2\n" + BOX_5 + "Error\n4\n");
}

TEST(PipedLines, InvalidUtf8IsNamedAndTheRunGoesOn) {
  // The literal is split after \xff because a hex escape takes in every hex digit that follows,
  // and the 2 would become part of it. The bytes ed a0 80 would encode a surrogate, which UTF-8
  // doesn't allow. Unlike the note on CR, this one is repeated for every line concerned.
  const ProcessResult r = RunCli({"--no-error-box"},
                                 "1+1\n\xff"
                                 "2\n5-\xed\xa0\x80\n2+2\n");
  EXPECT_EQ(r.out, "2\nError\nError\n4\n");
  EXPECT_EQ(r.err,
            "vandrelcalc: line 2: invalid UTF-8 at byte 0; the text was not evaluated\n"
            "vandrelcalc: line 3: invalid UTF-8 at byte 2; the text was not evaluated\n");
  EXPECT_EQ(r.exit_status, 1);
}

TEST(PipedLines, FailedCallIsReportedAndTheInstanceGoesOn) {
  // One name beyond the 32,767-character bound of the variable name list. The note names
  // the kind once, though the instance's own message opens with it too.
  const std::string too_long(40000, 'a');
  // The part that both modes share; what comes before it names the line or the argument.
  const std::string overflow_note =
      "failed call (overflow): a value or a 32,767-character bound was exceeded\n";
  const ProcessResult lines = RunCli({}, "k=5\n" + too_long + "\nk+1\n");
  // k+1 gives 6, so the failed call in between has left the k = 5 of the instance untouched.
  EXPECT_EQ(lines.out, "5\nError\n6\n");
  EXPECT_EQ(lines.err, "vandrelcalc: line 2: " + overflow_note);
  EXPECT_EQ(lines.exit_status, 1);
  const ProcessResult arguments = RunCli({"k=5", too_long, "k+1"}, {});
  EXPECT_EQ(arguments.out, "5\nError\n6\n");
  EXPECT_EQ(arguments.err, "vandrelcalc: argument 2: " + overflow_note);
  EXPECT_EQ(arguments.exit_status, 1);
}

// The requests build on each other, so their order matters. The empty line gets no answer, which
// leaves 16 answers for 17 lines. "state" still reports error 5 after a "get" and two "set"
// requests, because those evaluate nothing. The last "get" finds no x, since "clear" and "new"
// came before it, and also shows that the host goes on after two bad requests.
TEST(Json, ConversationOverEveryOp) {
  const std::string requests =
      "{\"op\":\"eval\",\"exp\":\"x=2\"}\n"
      "\n"
      "{\"op\":\"eval\",\"exp\":\"x*3\"}\n"
      "{\"op\":\"eval\",\"exp\":\"1/0\"}\n"
      "{\"op\":\"get\",\"name\":\"x\"}\n"
      "{\"op\":\"set\",\"property\":\"ErrorShowEnabled\",\"value\":false}\n"
      "{\"op\":\"set\",\"property\":\"ErrorWindowCaption\",\"value\":\"标题\"}\n"
      "{\"op\":\"state\"}\n"
      "{\"op\":\"clear\"}\n"
      "{\"op\":\"new\"}\n"
      "{\"op\":\"load\",\"store\":{\"ErrorShowEnabled\":true}}\n"
      "{\"op\":\"save\"}\n"
      "{\"op\":\"resize\",\"width\":1,\"height\":2}\n"
      "{\"op\":\"about\"}\n"
      "{\"op\":\"divide\"}\n"
      "{\"op\":\"eval\",\"exp\":\"2\xff\"}\n"
      "{\"op\":\"get\",\"name\":\"x\"}\n";
  // One entry of the variable listing: name, TAB, equals sign, TAB, value, CR LF.
  const std::string x2 = "x\t=\t2\r\n";
  // nlohmann::json reads a braced list as an object when each element is a pair that starts with a
  // string, and otherwise as an array; so {1, 2} and {{5, 1, 2}} are arrays. The span {1, 2} of
  // "/" in "1/0" starts at index 1 and ends before 2. The invalid byte in the last "eval" is
  // counted from the start of the request line: 21 bytes come before it.
  const std::vector<json> expected = {
      {{"result", "2"},
       {"exp", "x=2"},
       {"numerical", 2},
       {"error_captured", false},
       {"error_number", -1},
       {"box", nullptr},
       {"diagnostic", nullptr},
       {"vars", x2}},
      {{"result", "6"},
       {"exp", "x*3"},
       {"numerical", 6},
       {"error_captured", false},
       {"error_number", -1},
       {"box", nullptr},
       {"diagnostic", nullptr},
       {"vars", x2}},
      {{"result", "Error"},
       {"exp", "1/0"},
       {"numerical", 0},
       {"error_captured", true},
       {"error_number", 5},
       {"box",
        {{"caption", "[岚舟表达式求值控件]发现错误：("},
         {"text", "错误号：5\r\n错误信息：函数自变量参数(或运算符的操作数)无效或错误!"}}},
       {"diagnostic",
        {{"first", 5},
         {"at", {1, 2}},
         {"token", "/"},
         {"message", "an invalid argument or operand"},
         {"errors", {{5, 1, 2}}},
         {"hint", "division by zero"}}},
       {"vars", x2}},
      {{"value", "2"}},
      {{"ok", true}},
      {{"ok", true}},
      {{"numerical", 0},
       {"error_captured", true},
       {"error_number", 5},
       {"vars", x2},
       {"error_show_enabled", false},
       {"error_window_caption", "标题"}},
      {{"ok", true}},
      {{"ok", true}},
      {{"ok", true}},
      {{"store", {{"ErrorShowEnabled", true}, {"ErrorWindowCaption", ""}}}},
      {{"width", 660}, {"height", 660}},
      {{"caption", Utf16ToUtf8(control::ABOUT_CAPTION)},
       {"text", Utf16ToUtf8(control::AboutText())}},
      {{"bad_request", "unknown op: divide"}},
      {{"bad_request", "invalid UTF-8 at byte 21"}},
      {{"value", ""}},
  };
  const ProcessResult r = RunCli({"--json"}, requests);
  // Errors of evaluation and bad requests are part of the answers, so neither changes the exit
  // status here. The box of 1/0 travels in its answer too, and standard error stays empty.
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "");
  std::vector<json> answers;
  std::size_t start = 0;
  for (std::size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
    answers.push_back(json::parse(r.out.substr(start, end - start)));
  }
  // start stands behind the last LF found, so it equals the size only when no unfinished line is
  // left over.
  EXPECT_EQ(start, r.out.size()) << "every answer ends its line";
  EXPECT_EQ(answers, expected);
}

// The listing is left out only when vars is false: a missing field counts as true, and a value of
// another type is refused before the expression is evaluated. The rule holds for failed calls as
// well, hence the two requests with the long name.
TEST(Json, VarsFalseLeavesTheListingOut) {
  const std::string long_name(40000, 'a');  // beyond the bound of the name list: a failed call
  const std::string requests =
      "{\"op\":\"eval\",\"exp\":\"x=2\",\"vars\":false}\n"
      "{\"op\":\"eval\",\"exp\":\"x*3\",\"vars\":true}\n"
      "{\"op\":\"eval\",\"exp\":\"" +
      long_name +
      "\",\"vars\":false}\n"
      "{\"op\":\"eval\",\"exp\":\"" +
      long_name +
      "\"}\n"
      "{\"op\":\"eval\",\"exp\":\"y=1\",\"vars\":\"no\"}\n"
      "{\"op\":\"get\",\"name\":\"y\"}\n";
  const ProcessResult r = RunCli({"--json"}, requests);
  std::vector<json> answers;
  for (std::size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    answers.push_back(json::parse(r.out.substr(start, end - start)));
  }
  // An assertion that stops the test, because the lines below index into answers.
  ASSERT_EQ(answers.size(), 6u) << r.out.substr(0, 500);
  const std::string x2 = "x\t=\t2\r\n";
  // Compares the whole object, so a vars field that was merely empty or null would fail as well.
  EXPECT_EQ(answers[0], (json{{"result", "2"},
                              {"exp", "x=2"},
                              {"numerical", 2},
                              {"error_captured", false},
                              {"error_number", -1},
                              {"box", nullptr},
                              {"diagnostic", nullptr}}));
  EXPECT_EQ(answers[1]["vars"], x2);
  // The third request fails on the length of its name, and even this answer obeys vars: false.
  EXPECT_EQ(answers[2]["failed"], "overflow");
  EXPECT_FALSE(answers[2].contains("vars")) << answers[2].dump().substr(0, 300);
  EXPECT_EQ(answers[3]["vars"], x2) << "the default answer stays as it was";
  EXPECT_EQ(answers[4], (json{{"bad_request", "field vars must be a Boolean"}}));
  EXPECT_EQ(answers[5], (json{{"value", ""}})) << "a bad request evaluates nothing";
}

// The limits are COUNT,BYTES. With "2,100" the third text is one too many. With "5,2" the text "1"
// uses one byte, "22" would make 1 + 2 = 3 and is refused, and "3" makes 1 + 1 = 2 and fits. It
// gets the number 2, so a refused request uses up no number.
TEST(Json, MaxPreparedSetsTheBoundOnWhatTheHostKeeps) {
  const std::string requests =
      "{\"op\":\"prepare\",\"exp\":\"1\"}\n"
      "{\"op\":\"prepare\",\"exp\":\"22\"}\n"
      "{\"op\":\"prepare\",\"exp\":\"3\"}\n";
  const ProcessResult count = RunCli({"--json", "--max-prepared", "2,100"}, requests);
  EXPECT_EQ(count.out,
            "{\"prepared\":1}\n{\"prepared\":2}\n"
            "{\"failed\":\"overflow\",\"reason\":\"the host keeps at most 2 prepared expressions: "
            "release one to prepare another\"}\n");
  EXPECT_EQ(count.exit_status, 0);
  const ProcessResult bytes = RunCli({"--max-prepared=5,2", "--json"}, requests);
  EXPECT_EQ(bytes.out,
            "{\"prepared\":1}\n"
            "{\"failed\":\"overflow\",\"reason\":\"the host keeps at most 2 bytes of prepared "
            "texts, 1 of them in use: release some to prepare these 2\"}\n"
            "{\"prepared\":2}\n");

  struct Mistake {
    std::vector<std::string> args;
    std::string note;
  };
  // Refused are a missing value, a single number, a sign, trailing letters, a number too large for
  // 64 bits, and the option without --json. Each is a usage mistake with exit status 2, apart from
  // the 1 of a failed evaluation.
  const std::vector<Mistake> mistakes = {
      {{"--json", "--max-prepared"}, "--max-prepared needs COUNT,BYTES"},
      {{"--json", "--max-prepared", "5"}, "--max-prepared needs COUNT,BYTES: two whole numbers"},
      {{"--json", "--max-prepared=-1,5"}, "--max-prepared needs COUNT,BYTES: two whole numbers"},
      {{"--json", "--max-prepared=1,5k"}, "--max-prepared needs COUNT,BYTES: two whole numbers"},
      {{"--json", "--max-prepared=1,99999999999999999999999"},
       "--max-prepared needs COUNT,BYTES: two whole numbers"},
      {{"--max-prepared", "1,5"},
       "--max-prepared bounds what the --json host keeps: use it with --json"},
  };
  for (const Mistake& m : mistakes) {
    const ProcessResult r = RunCli(m.args, "");
    EXPECT_EQ(r.exit_status, 2) << m.note;
    EXPECT_EQ(r.err, "vandrelcalc: " + m.note + "\nTry 'vandrelcalc --help'.\n");
  }
}

TEST(Scripts, AProgramThatWritesALineAndWaitsGetsItsAnswer) {
  // As a coprocess: nothing more is waiting to be read, so the answers go out before the
  // wait for the next line.
  constexpr std::chrono::milliseconds WITHIN{3000};
  CliConversation cli({});
  cli.Send("6*7\n");
  EXPECT_EQ(cli.ReadLine(WITHIN), "42");
  // Three lines arrive in one write and each still gets its own answer, in order. The second one
  // fails on its open parenthesis without holding up the third, where x + 1 is 3.
  cli.Send("x = 2\n2*(3\nx+1\n");
  EXPECT_EQ(cli.ReadLine(WITHIN), "2");
  EXPECT_EQ(cli.ReadLine(WITHIN), "Error");
  EXPECT_EQ(cli.ReadLine(WITHIN), "3");
  // The 1 comes from the failed "2*(3".
  EXPECT_EQ(cli.Finish(), 1);
}

// The second request is sent only after the first answer has been read. A host that held its
// answers back until the end of input would run into the timeout here.
TEST(Json, EachAnswerArrivesBeforeTheNextRequest) {
  CliConversation cli({"--json"});
  cli.Send("{\"op\":\"eval\",\"exp\":\"n=41\"}\n");
  const auto first = cli.ReadLine(ANSWER_TIMEOUT);
  // Has to stop the test: the next line dereferences the optional.
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(json::parse(*first)["result"], "41");
  cli.Send("{\"op\":\"eval\",\"exp\":\"n+1\"}\n");
  const auto second = cli.ReadLine(ANSWER_TIMEOUT);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(json::parse(*second)["result"], "42");
  EXPECT_EQ(cli.Finish(), 0);
}

TEST(Prompt, APersonTypesAndSeesResults) {
  std::vector<std::string> lines = {"x = 2", "x * 3", "1/0", ":vars", "'中文注释"};
  // Each entry is typed with Enter after it, so the recalled comment line is evaluated a second
  // time. Without line editing the escape sequence would be ordinary input, so it is left out.
  if (VANDRELCALC_CLI_LINE_EDITING) lines.push_back("\x1b[A");  // up: the line before again
  lines.push_back(":quit");
  const ProcessResult r = RunCliAtPrompt(lines, "> ");
  EXPECT_EQ(r.exit_status, 0);
  const std::string& screen = r.out;  // the terminal turns "\n" into CR LF
  EXPECT_NE(screen.find("x = 2\r\n2\r\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("x * 3\r\n6\r\n"), std::string::npos) << screen;
  // Caption and explanation follow each other directly: the prompt explains errors without being
  // asked to.
  EXPECT_NE(screen.find("1/0\r\n[岚舟表达式求值控件]发现错误：(\r\nerror 5: "),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find(":vars\r\nx\t=\t2\r\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("'中文注释\r\nVandrelCalc Note Line\r\n"), std::string::npos) << screen;
  if (VANDRELCALC_CLI_LINE_EDITING) {
    std::size_t notes = 0;
    // Counts the answers to the comment line: one for the line typed and one for the line recalled
    // from history.
    for (std::size_t at = 0;
         (at = screen.find("VandrelCalc Note Line\r\n", at)) != std::string::npos; ++at) {
      ++notes;
    }
    EXPECT_EQ(notes, 2u) << "history brings the comment line back: " << screen;
  }
}

// vandrelcalc | tee log: each result reaches the pipe as soon as it is computed, and the
// prompt and the echo stay on the terminal.
TEST(Prompt, ResultsReachAPipedOutputAtOnceAndThePromptStaysOnTheTerminal) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  PromptConversation prompt({}, {}, 0, pipe_ends[1]);
  // The child has its own copy of the write end. With this one still open, read_pipe would never
  // see the end of the stream if the child died early, and would wait out its full time.
  close(pipe_ends[1]);
  // Collects output until wanted appears, three seconds have passed or the stream ends. Polling in
  // steps of 100 ms lets the loop look at the deadline again even when nothing arrives.
  const auto read_pipe = [&](std::string_view wanted) {
    std::string got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (got.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < until) {
      pollfd ready{pipe_ends[0], POLLIN, 0};
      if (poll(&ready, 1, 100) != 1) continue;
      char buffer[256];
      const ssize_t n = read(pipe_ends[0], buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  };
  ASSERT_TRUE(prompt.WaitFor("> "));
  prompt.Type("6*7\n");
  EXPECT_NE(read_pipe("42\n").find("42\n"), std::string::npos) << "the result waited";
  ASSERT_TRUE(prompt.WaitFor("> "));  // the next prompt, on the terminal
  prompt.Type(":q\n");
  EXPECT_EQ(prompt.Finish().exit_status, 0);
  close(pipe_ends[0]);
}

// Switched on, round(2.5)*2 is 3*2 = 6. Switched off again, round is free to be assigned like any
// other variable.
TEST(Prompt, ExtrasSwitchOnAndOff) {
  const ProcessResult r =
      RunCliAtPrompt({":extras on", "round(2.5)*2", ":extras off", "round = 1", ":quit"}, "> ");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_NE(r.out.find("round(2.5)*2\r\n6\r\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("round = 1\r\n1\r\n"), std::string::npos) << "a name again: " << r.out;
}

TEST(Prompt, BytesThatAreNotUtf8AreRefusedAsElsewhere) {
  // A lone continuation byte, a cut sequence and an overlong one, each in a line of its own.
  const ProcessResult r = RunCliAtPrompt({"1+\xff"
                                          "2",
                                          "2+\xe4\xb8"
                                          "3",
                                          "3+\xc0\xaf", "2+2", ":quit"},
                                         "> ");
  // Lines refused at the prompt don't count towards the exit status, unlike those in piped input.
  EXPECT_EQ(r.exit_status, 0);
  const std::string& screen = r.out;
  // In all three lines a digit and "+" come before the invalid sequence, so one text with byte 2
  // matches every refusal.
  const std::string refused = "invalid UTF-8 at byte 2; the text was not evaluated\r\nError\r\n";
  std::size_t refusals = 0;
  for (std::size_t at = 0; (at = screen.find(refused, at)) != std::string::npos; ++at) ++refusals;
  EXPECT_EQ(refusals, 3u) << screen;
  // Had the \xff been dropped instead of refused, the line would have read 1+2 and shown 3.
  EXPECT_EQ(screen.find("\r\n3\r\n"), std::string::npos) << "1+2 was not evaluated: " << screen;
  EXPECT_NE(screen.find("2+2\r\n4\r\n"), std::string::npos) << screen;
}

TEST(Prompt, QuitAloneIsAVariableWithAHintAndColonQLeaves) {
  const ProcessResult r = RunCliAtPrompt({"quit", ":q", "1+1"}, "> ");
  EXPECT_EQ(r.exit_status, 0);
  // An unassigned name evaluates to 0, so the word alone is a valid expression: it is answered
  // first, and the hint comes after the result.
  EXPECT_NE(r.out.find("quit\r\n0\r\n:quit leaves; quit is a variable here\r\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("1+1"), std::string::npos) << ":q left before the next line: " << r.out;
}

TEST(Prompt, CtrlCAbandonsTheLineAndTheVariablesStay) {
  PromptConversation prompt({});
  ASSERT_TRUE(prompt.WaitFor("> "));
  prompt.Type("x=5\n");
  ASSERT_TRUE(prompt.WaitFor("5\r\n> "));
  prompt.Type("x*1000");
  // Waits for the echo, so that the interrupt meets a line that already holds text.
  ASSERT_TRUE(prompt.WaitFor("x*1000"));
  prompt.Type("\x03");  // the terminal sends SIGINT
  ASSERT_TRUE(prompt.WaitFor("^C")) << "the line stays in view, marked";
  ASSERT_TRUE(prompt.WaitFor("> "));
  if (VANDRELCALC_CLI_LINE_EDITING) {
    prompt.Type("\x1b[A\n");  // up: the line before the abandoned one, which is no history
    ASSERT_TRUE(prompt.WaitFor("x=5\r\n5\r\n> "));
  }
  prompt.Type(":get x\n");
  ASSERT_TRUE(prompt.WaitFor(":get x\r\n5\r\n> "));
  prompt.Type(":quit\n");
  const ProcessResult r = prompt.Finish();
  EXPECT_EQ(r.exit_status, 0);
  // 5*1000 would have put 5000 on the screen.
  EXPECT_EQ(r.out.find("5000"), std::string::npos) << "x*1000 was not evaluated: " << r.out;
}

TEST(Prompt, TabCompletesVariablesFunctionsAndCommands) {
  if (!VANDRELCALC_CLI_LINE_EDITING) GTEST_SKIP() << "plain input has no Tab completion";
  PromptConversation prompt({});
  ASSERT_TRUE(prompt.WaitFor("> "));
  prompt.Type("width_of_box=3\n");
  ASSERT_TRUE(prompt.WaitFor("3\r\n> "));
  // The rest of the line is typed right after the Tab, so the completion must add nothing after
  // the name. With 3 in the variable the result is 6.
  prompt.Type("wid\t*2\n");  // a variable of the instance
  EXPECT_TRUE(prompt.WaitFor("width_of_box*2\r\n6\r\n> "));
  prompt.Type("FACTO\t(5)\n");  // an alias, its case ignored as the language ignores it
  EXPECT_TRUE(prompt.WaitFor("factorial(5)\r\n120\r\n> "));
  prompt.Type("中文+arcse\t(2)\n");  // after other characters
  EXPECT_TRUE(prompt.WaitFor("中文+arcsec(2)\r\n"));
  // The expected echo has a space that was never typed: completing the command adds it, and the
  // second Tab then completes the variable.
  prompt.Type(":ge\twi\t\n");  // a command, then the variable it takes
  EXPECT_TRUE(prompt.WaitFor(":get width_of_box\r\n3\r\n> "));
  prompt.Type(":qu\t\n");
  const ProcessResult r = prompt.Finish();
  EXPECT_EQ(r.exit_status, 0) << r.out;
}

// ans is the prompt's: there it is the last result and read-only; line and argument mode
// read the name as any other unless --ans offers it, and --no-ans turns it off at the prompt.
TEST(Prompt, AnsIsTheLastResult) {
  // With box, explanation and notes all off, only echo, result and prompt are left, so the waits
  // below can match them without a gap.
  const std::vector<std::string> quiet = {"--no-error-box", "--quiet-errors"};
  PromptConversation prompt(quiet);
  ASSERT_TRUE(prompt.WaitFor("> "));
  // Before the first result ans is 0.
  prompt.Type("ans\n");
  EXPECT_TRUE(prompt.WaitFor("ans\r\n0\r\n> "));
  prompt.Type("6*7\n");
  EXPECT_TRUE(prompt.WaitFor("42\r\n> "));
  prompt.Type("ans/2\n");
  EXPECT_TRUE(prompt.WaitFor("ans/2\r\n21\r\n> "));
  prompt.Type("ans = 1\n");
  EXPECT_TRUE(prompt.WaitFor("ans = 1\r\nError\r\n> "));
  // ans takes part in expressions but isn't listed as a variable.
  prompt.Type(":vars\n");
  EXPECT_TRUE(prompt.WaitFor(":vars\r\n(no variables listed)\r\n> "));
  prompt.Type(":ans off\n");
  ASSERT_TRUE(prompt.WaitFor("> "));
  prompt.Type("ans = 1\n");
  EXPECT_TRUE(prompt.WaitFor("ans = 1\r\n1\r\n> "));
  prompt.Type(":q\n");
  EXPECT_EQ(prompt.Finish().exit_status, 0);

  PromptConversation off({"--no-ans"});
  ASSERT_TRUE(off.WaitFor("> "));
  off.Type("6*7\n");
  ASSERT_TRUE(off.WaitFor("42\r\n> "));
  off.Type("ans = 1\n");
  EXPECT_TRUE(off.WaitFor("ans = 1\r\n1\r\n> "));
  off.Type(":q\n");
  EXPECT_EQ(off.Finish().exit_status, 0);
}

TEST(PipedLines, AnsOnlyWithTheOption) {
  // Without the option ans is a new variable that starts at 0, so ans+1 gives 1 and not 43.
  EXPECT_EQ(RunCli({}, "6*7\nans+1\n").out, "42\n1\n");  // a variable, created as 0
  // Only a successful evaluation changes ans: 42, then 42+1 = 43. The refused assignment and the
  // division by zero both leave it there, and the last line prints 43 again.
  const ProcessResult on = RunCli({"--ans", "--no-error-box"}, "6*7\nans+1\nans=2\n1/0\nans\n");
  EXPECT_EQ(on.out, "42\n43\nError\nError\n43\n");
  EXPECT_EQ(on.exit_status, 1);
  EXPECT_EQ(RunCli({"6*7", "ans"}).out, "42\n0\n");
  EXPECT_EQ(RunCli({"--ans", "6*7", "ans*2"}).out, "42\n84\n");
}

// Strict names in every mode; the note on a name read as a new variable at the prompt only.
TEST(PipedLines, StrictNamesRefuseANameNothingDefined) {
  const ProcessResult strict =
      RunCli({"--strict", "--no-error-box", "--quiet-errors"}, "radius = 2\n3.14*raduis^2\nraduis\n");
  EXPECT_EQ(strict.out, "2\nError\nError\n");
  EXPECT_EQ(strict.err, "");
  EXPECT_EQ(strict.exit_status, 1);
  EXPECT_EQ(RunCli({"--strict", "--no-error-box", "x = 4", "x/2"}).out, "4\n2\n");
  // Without it, lines and arguments are answered as always, with no note.
  const ProcessResult plain = RunCli({"--explain-errors"}, "3.14*raduis^2\n");
  // The unknown name counts as 0, so the product is 0 and nothing reports the misspelling.
  EXPECT_EQ(plain.out, "0\n");
  EXPECT_EQ(plain.err, "");
}

TEST(Prompt, ANameReadBeforeAnythingAssignedItGetsANote) {
  PromptConversation prompt({"--no-error-box"});
  ASSERT_TRUE(prompt.WaitFor("> "));
  prompt.Type("radius = 2\n");
  ASSERT_TRUE(prompt.WaitFor("2\r\n> "));
  prompt.Type("3.14*raduis^2\n");
  // The note comes after the result and states the value the name was given.
  EXPECT_TRUE(prompt.WaitFor("0\r\nraduis is a new variable (0)\r\n> "));
  prompt.Type(":strict on\n");
  ASSERT_TRUE(prompt.WaitFor("> "));
  prompt.Type("radius + other\n");
  // The text line and the caret line stand between the hint and the result, hence two waits
  // instead of one string.
  EXPECT_TRUE(prompt.WaitFor("hint: other is not defined"));  // the explanation, then the result
  EXPECT_TRUE(prompt.WaitFor("Error\r\n> "));
  prompt.Type(":q\n");
  const ProcessResult r = prompt.Finish();
  EXPECT_EQ(r.exit_status, 0);
  // A name refused under strict names is no new variable, so it must not get the note as well.
  EXPECT_EQ(r.out.find("other is a new variable"), std::string::npos) << r.out;

  // --quiet-errors silences this note too, though reading a new name is no error.
  PromptConversation quiet({"--quiet-errors"});
  ASSERT_TRUE(quiet.WaitFor("> "));
  quiet.Type("raduis\n");
  ASSERT_TRUE(quiet.WaitFor("raduis\r\n0\r\n> "));
  quiet.Type(":q\n");
  const ProcessResult q = quiet.Finish();
  EXPECT_EQ(q.out.find("new variable"), std::string::npos) << q.out;
}

TEST(Options, HelpVersionAndMistakes) {
  const ProcessResult help = RunCli({"--help"});
  EXPECT_EQ(help.exit_status, 0);
  for (const char* mention :
       {"Usage: vandrelcalc", "--json", "--no-error-box", "--no-history", "--caption", "--form",
        "--max-prepared", "--version", "--ans", "--no-ans", "--strict", ":strict on|off",
        ":vars", ":get NAME", ":clear",
        ":about", ":quit", "Exit status"}) {
    EXPECT_NE(help.out.find(mention), std::string::npos) << mention;
  }
  const ProcessResult version = RunCli({"--version"});
  // The version is compiled into this test from the build, so the test and the program have to
  // come from the same configuration.
  EXPECT_EQ(version.out, std::string{"vandrelcalc "} + VANDRELCALC_VERSION + "\n");
  EXPECT_EQ(version.exit_status, 0);

  const ProcessResult bogus = RunCli({"--bogus"});
  // A usage mistake ends the run with 2 before anything reaches standard output, so a script can
  // tell it from a failed expression, which gives 1.
  EXPECT_EQ(bogus.exit_status, 2);
  EXPECT_EQ(bogus.out, "");
  EXPECT_NE(bogus.err.find("unknown option --bogus"), std::string::npos);
  // --json takes its requests from standard input and accepts no expression as an argument.
  EXPECT_EQ(RunCli({"--json", "1+1"}).exit_status, 2);
}

}  // namespace
}  // namespace vandrelcalc::cli
