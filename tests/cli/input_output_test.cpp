// The built vandrelcalc when its input or output fails: read errors, lines too large to
// hold in memory, and writes that cannot be made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_process.hpp"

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

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UNDER_ADDRESS_SANITIZER = true;  // its shadow memory does not fit a small limit
#else
constexpr bool UNDER_ADDRESS_SANITIZER = false;
#endif

// About 146 MiB of address space, and a line of 100 MB: the line cannot be held.
constexpr std::size_t MEMORY_LIMIT = 150000 * 1024;
const std::string HUGE_LINE(100'000'000, '1');

TEST(ReadFailures, ALineTooLargeForMemoryGetsItsOwnErrorAndTheRunGoesOn) {
  if (UNDER_ADDRESS_SANITIZER) GTEST_SKIP() << "no memory limit under AddressSanitizer";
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
            "\"error_number\":-1,\"box\":null,\"vars\":\"x\\t=\\t3\\r\\n\"}\n"
            "{\"bad_request\":\"line too large\"}\n"
            "{\"value\":\"3\"}\n");
  EXPECT_EQ(json.err, "");
  EXPECT_EQ(json.exit_status, 0);
}

}  // namespace
}  // namespace vandrelcalc::cli
