// Runs the built vandrelcalc executable for the host tests: through pipes, or on a
// pseudo-terminal as a person at the prompt would.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vandrelcalc::cli::testing {

struct ProcessResult {
  std::string out;
  std::string err;  // empty when standard error was merged into out
  int exit_status = -1;  // -1: the process did not end normally
};

enum class Streams { Separate, Merged };

// Runs vandrelcalc with args, feeds it input on standard input, collects both outputs.
ProcessResult RunCli(const std::vector<std::string>& args, std::string_view input = {},
                     Streams streams = Streams::Separate);

// What differs from the plain pipes of RunCli.
struct Surroundings {
  std::optional<std::string> input_file = std::nullopt;   // standard input read from this file
  bool input_endless = false;  // the input written over and over, as `yes` does, until the end
  std::optional<std::string> output_file = std::nullopt;  // standard output written here (/dev/full)
  bool output_closed = false;  // standard output a pipe that nobody reads: writes fail (EPIPE)
  std::optional<std::size_t> address_space_bytes = std::nullopt;  // as `ulimit -v` limits it
};

// RunCli in the given surroundings; out holds nothing when standard output is not the pipe.
ProcessResult RunCli(const std::vector<std::string>& args, std::string_view input,
                     const Surroundings& surroundings);

// A running vandrelcalc that a test converses with, one line at a time.
class CliConversation {
 public:
  explicit CliConversation(const std::vector<std::string>& args);
  ~CliConversation();
  CliConversation(const CliConversation&) = delete;
  CliConversation& operator=(const CliConversation&) = delete;

  void Send(std::string_view text);
  // The next line of standard output without its "\n", or nullopt when none came in time.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
  // Closes standard input and returns the exit status.
  int Finish();

 private:
  int pid_ = -1;
  int in_fd_ = -1;
  int out_fd_ = -1;
  std::string pending_;
};

// Runs vandrelcalc on a pseudo-terminal: waits for each prompt, types the next line, and
// returns everything the terminal showed (CR LF line ends, echo included).
ProcessResult RunCliAtPrompt(const std::vector<std::string>& lines, std::string_view prompt);

}  // namespace vandrelcalc::cli::testing
