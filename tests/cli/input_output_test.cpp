// The built vandrelcalc when its input or output fails: read errors, lines too large to
// hold in memory, and writes that cannot be made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_process.hpp"
#include "support/run_size.hpp"

namespace vandrelcalc::cli {
namespace {

using testing::ProcessResult;
using testing::RunCli;
using testing::Surroundings;

const std::string READ_FAILED = "vandrelcalc: standard input could not be read: Is a directory\n";

TEST(ReadFailures, AReadErrorIsReportedWithExitStatusTwo) {
  // A directory as standard input: every read fails with EISDIR.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--json"}}) {
    const ProcessResult r = RunCli(args, {}, Surroundings{.input_file = "/"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, READ_FAILED);
    EXPECT_EQ(r.exit_status, 2);
  }
}

// About 146 MiB of address space, and a line of 100 MB: the line cannot be held.
constexpr std::size_t MEMORY_LIMIT = 150000 * 1024;
const std::string HUGE_LINE(100'000'000, '1');

TEST(ReadFailures, ALineTooLargeForMemoryGetsItsOwnErrorAndTheRunGoesOn) {
  // A sanitizer's shadow memory does not fit a small limit.
  if (vandrelcalc::testing::SanitizedBuild()) GTEST_SKIP() << "no memory limit under a sanitizer";
  const Surroundings limited{.address_space_bytes = MEMORY_LIMIT};

  const ProcessResult piped = RunCli({}, "x=3\n" + HUGE_LINE + "\nx+1\n", limited);
  EXPECT_EQ(piped.out, "3\nError\n4\n");
  EXPECT_EQ(piped.err,
            "vandrelcalc: line 2: the line is too large to hold in memory; it was not evaluated\n");
  EXPECT_EQ(piped.exit_status, 1);

  const ProcessResult json = RunCli(
      {"--json"},
      "{\"op\":\"eval\",\"exp\":\"x=3\"}\n" + HUGE_LINE + "\n{\"op\":\"get\",\"name\":\"x\"}\n",
      limited);
  EXPECT_EQ(json.out,
            "{\"result\":\"3\",\"exp\":\"x=3\",\"numerical\":3.0,\"error_captured\":false,"
            "\"error_number\":-1,\"box\":null,\"diagnostic\":null,\"vars\":\"x\\t=\\t3\\r\\n\"}\n"
            "{\"bad_request\":\"line too large\"}\n"
            "{\"value\":\"3\"}\n");
  EXPECT_EQ(json.err, "");
  EXPECT_EQ(json.exit_status, 0);
}

TEST(WriteFailures, TheFirstFailedWriteStopsTheRun) {
  // Endless input, as `yes 1 |` gives: only the failed write can end these runs.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    Surroundings surroundings;
  };
  const std::vector<Case> cases = {
      {"lines to a full disk", {}, "1\n", {.input_endless = true, .output_file = "/dev/full"}},
      {"answers to a full disk",
       {"--json"},
       "{\"op\":\"eval\",\"exp\":\"1\"}\n",
       {.input_endless = true, .output_file = "/dev/full"}},
      // The test ignores SIGPIPE, and so does the child it starts: writes fail with EPIPE.
      {"lines to a closed pipe", {}, "1\n", {.input_endless = true, .output_closed = true}},
      {"answers to a closed pipe",
       {"--json"},
       "{\"op\":\"state\"}\n",
       {.input_endless = true, .output_closed = true}},
  };
  for (const Case& c : cases) {
    const ProcessResult r = RunCli(c.args, c.input, c.surroundings);
    EXPECT_EQ(r.exit_status, 2) << c.what;
    EXPECT_EQ(r.err, "vandrelcalc: standard output could not be written\n") << c.what;
  }
}

TEST(WriteFailures, ArgumentsStopAtTheFirstFailedWrite) {
  // Each result is a write of its own where output is a terminal; elsewhere the buffer
  // fills first. Enough arguments to fill it many times over, each an error with a box.
  const std::vector<std::string> args(20000, "1/0");
  const ProcessResult r = RunCli(args, {}, Surroundings{.output_file = "/dev/full"});
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_LT(r.err.size(), args.size() * 10) << "boxes stopped coming with the failed write";
  EXPECT_TRUE(r.err.ends_with("vandrelcalc: standard output could not be written\n"));
}

}  // namespace
}  // namespace vandrelcalc::cli
