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
  std::string err;       // empty when standard error was merged into out
  int exit_status = -1;  // -1: the process did not end normally
  int end_signal = 0;    // the signal that ended it, 0 when it exited
};

enum class Streams { Separate, Merged };

// Runs vandrelcalc with args, feeds it input on standard input, collects both outputs.
ProcessResult RunCli(const std::vector<std::string>& args, std::string_view input = {},
                     Streams streams = Streams::Separate);

// What differs from the plain pipes of RunCli.
struct Surroundings {
  std::optional<std::string> input_file = std::nullopt;  // standard input read from this file
  bool input_endless = false;  // the input written over and over, as `yes` does, until the end
  std::optional<std::string> output_file = std::nullopt;  // standard output: /dev/full, say
  bool output_closed = false;  // standard output a pipe that nobody reads: writes fail (EPIPE)
  std::optional<std::size_t> address_space_bytes = std::nullopt;  // as `ulimit -v` limits it
  std::vector<std::string> environment = {};  // NAME=VALUE entries over this process's own
};

// RunCli in the given surroundings; out holds nothing when standard output is not the pipe.
ProcessResult RunCli(const std::vector<std::string>& args, std::string_view input,
                     const Surroundings& surroundings);

// A running vandrelcalc that a test converses with, one line at a time; it starts with
// every signal at its default action, as a shell would start it.
class CliConversation {
 public:
  explicit CliConversation(const std::vector<std::string>& args);
  ~CliConversation();
  CliConversation(const CliConversation&) = delete;
  CliConversation& operator=(const CliConversation&) = delete;

  void Send(std::string_view text);
  // The next line of standard output without its "\n", or nullopt when none came in time.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
  void Signal(int signal);
  // Closes standard input and returns the exit status (-1 when a signal ended it).
  int Finish();
  // The signal that ended the process, once Finish has returned; 0 when it exited.
  int end_signal() const { return end_signal_; }

 private:
  int pid_ = -1;
  int in_fd_ = -1;
  int out_fd_ = -1;
  int end_signal_ = 0;
  std::string pending_;
};

// A running vandrelcalc on a pseudo-terminal, typed at as a person would: each step waits
// for what the terminal shows, so that keys arrive when the prompt is there for them.
class PromptConversation {
 public:
  // environment: NAME=VALUE entries set for the child, after TERM=dumb, LC_ALL=C.UTF-8
  // and VANDRELCALC_HISTORY=off (so that a test's lines stay out of the user's history).
  // columns: the terminal's width; 0 leaves it unknown. standard_output: a descriptor
  // (a pipe's end) that takes the child's standard output instead of the terminal.
  explicit PromptConversation(const std::vector<std::string>& args,
                              const std::vector<std::string>& environment = {},
                              unsigned short columns = 0, int standard_output = -1);
  ~PromptConversation();
  PromptConversation(const PromptConversation&) = delete;
  PromptConversation& operator=(const PromptConversation&) = delete;

  // Keys as typed: "\n" is Enter, "\t" Tab, "\x03" Ctrl-C (the terminal sends SIGINT).
  void Type(std::string_view keys);
  // Waits until the screen shows text after everything waited for before; false when
  // it did not come in time.
  bool WaitFor(std::string_view text);
  void Signal(int signal);
  // Waits for the end (killing the process when it does not come in time) and returns
  // the whole screen with the way it ended.
  ProcessResult Finish();

 private:
  void Drain(std::chrono::milliseconds timeout);

  int pid_ = -1;
  int terminal_ = -1;
  bool open_ = true;
  std::string screen_;
  std::size_t seen_up_to_ = 0;
};

// Runs vandrelcalc on a pseudo-terminal: waits for each prompt, types the next line, and
// returns everything the terminal showed (CR LF line ends, echo included).
ProcessResult RunCliAtPrompt(const std::vector<std::string>& lines, std::string_view prompt);

}  // namespace vandrelcalc::cli::testing
