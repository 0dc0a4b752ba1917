// The prompt's history kept from one run to the next, in a directory of the test's own.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli_process.hpp"

namespace vandrelcalc::cli {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;
using testing::PromptConversation;
using testing::RunCli;
using testing::Surroundings;

// Holds typed conversations with separate runs of the calculator and checks which lines a later
// run can recall with the Up key. A test first lets one run end, by :quit or by a signal, and then
// starts another with the same environment, so the history file is all that links them. RecalledH
// reads the outcome through the variable h, which the new run knows only if a recalled line sets
// it.
const std::string UP = "\x1b[A";

class PromptHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here keeps the test body from running, but TearDown still runs, with directory_
    // empty.
    if (!VANDRELCALC_CLI_LINE_EDITING) GTEST_SKIP() << "plain input keeps no history";
    std::string pattern = (fs::temp_directory_path() / "vandrelcalc-history-XXXXXX").string();
    // mkdtemp writes the final name over the X characters in place, so pattern must be a writable
    // string and is copied to directory_ only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    if (!directory_.empty()) fs::remove_all(directory_, ignored);
  }

  // The environment of a run whose state directory is the test's, with the history
  // setting given (empty: on).
  std::vector<std::string> StateHere(const std::string& history = "") const {
    return {"XDG_STATE_HOME=" + directory_.string(), "VANDRELCALC_HISTORY=" + history};
  }
  // SetUp makes only the outer directory; the vandrelcalc one inside it is left to the program to
  // create.
  fs::path HistoryFile() const { return directory_ / "vandrelcalc" / "history"; }

  // Types each line at its own prompt, then leaves with :quit.
  static ProcessResult TypeLines(const std::vector<std::string>& args,
                                 const std::vector<std::string>& environment,
                                 const std::vector<std::string>& lines) {
    PromptConversation prompt(args, environment);
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
    // function that returns a result.
    EXPECT_TRUE(prompt.WaitFor("> "));
    for (const std::string& line : lines) {
      prompt.Type(line + "\n");
      EXPECT_TRUE(prompt.WaitFor("> ")) << line;
    }
    // :quit is a line typed like the others and lands in the history too, so callers count one
    // extra press of Up for it.
    prompt.Type(":quit\n");
    return prompt.Finish();
  }

  // In a new run: Up pressed so many times, then Enter; the value of h after that.
  std::string RecalledH(int presses, const std::vector<std::string>& environment,
                        const std::vector<std::string>& args = {}) const {
    PromptConversation prompt(args, environment);
    EXPECT_TRUE(prompt.WaitFor("> "));
    std::string keys;
    // One press reaches the newest line, two the line before it, and so on.
    for (int i = 0; i < presses; ++i) keys += UP;
    prompt.Type(keys + "\n");
    EXPECT_TRUE(prompt.WaitFor("> "));
    prompt.Type(":get h\n:quit\n");
    const ProcessResult r = prompt.Finish();
    // The output holds the echo of the typed command, and the answer starts right after it. The
    // echo is 8 characters with its line end, so for ":get h\r\n41\r\n" the text from there to the
    // next carriage return is 41.
    const std::size_t at = r.out.rfind(":get h\r\n");
    if (at == std::string::npos) return "(no answer): " + r.out;
    const std::size_t start = at + 8;
    return r.out.substr(start, r.out.find('\r', start) - start);
  }

  fs::path directory_;
};

TEST_F(PromptHistoryTest, TheNextRunRecallsTheLinesOfTheLast) {
  ASSERT_EQ(TypeLines({}, StateHere(), {"h=41", "h+1"}).exit_status, 0);
  EXPECT_TRUE(fs::is_regular_file(HistoryFile()));
  // Masking with perms::all leaves just the nine read, write and execute bits for the comparison.
  EXPECT_EQ(fs::status(HistoryFile()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write)
      << "the lines typed are the user's own";
  EXPECT_EQ(RecalledH(3, StateHere()), "41") << "up past :quit and h+1: h=41 again";
}

TEST_F(PromptHistoryTest, AHangupSavesItToo) {
  {
    // The inner block destroys this conversation before the next run reads the file.
    PromptConversation prompt({}, StateHere());
    ASSERT_TRUE(prompt.WaitFor("> "));
    prompt.Type("h=9\n");
    // Waiting for the answer and the new prompt makes sure the line was taken in before the signal
    // goes out.
    ASSERT_TRUE(prompt.WaitFor("9\r\n> "));
    prompt.Signal(SIGHUP);
    // The run must still end by the signal itself, not by a normal exit after saving.
    EXPECT_EQ(prompt.Finish().end_signal, SIGHUP);
  }
  // One press is enough, as no :quit was typed after h=9.
  EXPECT_EQ(RecalledH(1, StateHere()), "9");
}

TEST_F(PromptHistoryTest, OnlyTheLastThousandLinesAreKept) {
  std::vector<std::string> lines;
  // Each line sets a different value, so the value recalled tells which line was reached.
  for (int i = 1; i <= 1005; ++i) lines.push_back("h=" + std::to_string(i));
  ASSERT_EQ(TypeLines({}, StateHere(), lines).exit_status, 0);
  // 1,006 lines with :quit. Up past the oldest stays there: h=7, as h=1 to h=6 are gone.
  EXPECT_EQ(RecalledH(1010, StateHere()), "7");
}

TEST_F(PromptHistoryTest, HomeServesWhenTheStateDirectoryIsNotSet) {
  const std::vector<std::string> home = {"XDG_STATE_HOME=", "HOME=" + directory_.string(),
                                         "VANDRELCALC_HISTORY="};
  ASSERT_EQ(TypeLines({}, home, {"h=7"}).exit_status, 0);
  EXPECT_TRUE(fs::is_regular_file(directory_ / ".local/state/vandrelcalc/history"));
  EXPECT_EQ(RecalledH(2, home), "7");
}

TEST_F(PromptHistoryTest, TurnedOffItIsNeitherReadNorWritten) {
  ASSERT_EQ(TypeLines({}, StateHere(), {"h=5"}).exit_status, 0);
  // Taken after the first run has ended, so that a write by a later run would show as a changed
  // time.
  const auto saved = fs::last_write_time(HistoryFile());
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> environment;
  };
  for (const Case& c : {Case{{"--no-history"}, StateHere()}, Case{{}, StateHere("off")}}) {
    // With nothing to recall, Up leaves the line blank and Enter evaluates nothing, so h stays
    // unknown.
    EXPECT_EQ(RecalledH(2, c.environment, c.args), "no variable h") << "nothing recalled";
    EXPECT_EQ(fs::last_write_time(HistoryFile()), saved);
  }
}

TEST_F(PromptHistoryTest, PipedInputWritesNoHistory) {
  const ProcessResult r = RunCli({}, "h=1\n", Surroundings{.environment = StateHere()});
  EXPECT_EQ(r.out, "1\n");
  // Not even the directory for the file may be created.
  EXPECT_FALSE(fs::exists(directory_ / "vandrelcalc"));
}

}  // namespace
}  // namespace vandrelcalc::cli
