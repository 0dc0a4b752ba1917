// Process plumbing for the host tests: posix_spawn with pipes, forkpty for the prompt.
#include "cli_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

// POSIX leaves this declaration to the program. Spawn reads it to pass the test's own environment
// on to the child.
extern char** environ;

namespace vandrelcalc::cli::testing {
namespace {

constexpr std::chrono::milliseconds RUN_TIMEOUT{60000};  // generous for sanitizer builds
constexpr std::size_t READ_CHUNK = 4096;

// Reads errno itself, so it has to be called directly after the failing call, before anything else
// can change errno.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": errno " + std::to_string(errno));
}

// A child that exits early must not kill the test with SIGPIPE while it is being fed.
void IgnoreBrokenPipes() {
  // The static initialiser runs once per process however often this is called. With SIGPIPE
  // ignored, a write to a closed pipe returns EPIPE instead, and RunWith takes that as the child
  // having stopped reading.
  static const bool ignored = [] {
    signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)ignored;
}

// In a forked child before exec: every signal with its default action and none blocked,
// as an interactive shell starts a program, whatever the test runner set for itself.
void DefaultSignalsInChild() {
  // SIGKILL and SIGSTOP cannot be changed; their calls fail harmlessly. The :: is needed because
  // the loop variable hides the function's name.
  for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The pointers refer into storage, which therefore must outlive the result and stay unmodified
// until exec. The closing null is how exec finds the end of the list.
std::vector<char*> ArgumentVector(std::vector<std::string>& storage) {
  std::vector<char*> argv;
  for (std::string& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return argv;
}

std::vector<std::string> WithProgram(const std::vector<std::string>& args) {
  std::vector<std::string> all{VANDRELCALC_CLI_PATH};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

// Starts the executable with the given descriptors as its standard streams.
// Signals the child gets as a shell would give them.
enum class ChildSignals {
  AsThisProcess,  // SIGPIPE ignored, as this process ignores it
  Default,        // every signal with its default action
};

// Returns as soon as the child is started; the caller keeps its own descriptors and has to reap
// the pid. The dup2 copies lose close-on-exec, so of the pipe ends made here the child keeps just
// its three standard streams.
int Spawn(const std::vector<std::string>& args, int in, int out, int err,
          ChildSignals signals = ChildSignals::AsThisProcess,
          const std::vector<std::string>& environment = {}) {
  std::vector<std::string> storage = WithProgram(args);
  std::vector<char*> argv = ArgumentVector(storage);
  std::vector<std::string> added = environment;
  std::vector<char*> envp;
  for (std::string& entry : added) envp.push_back(entry.data());  // found first: they win
  for (char** entry = environ; *entry != nullptr; ++entry) envp.push_back(*entry);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (signals == ChildSignals::Default) {
    sigset_t defaults;
    sigfillset(&defaults);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without these flags posix_spawn ignores both signal sets above.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    // posix_spawn returns its error number instead of setting errno, which is where Fail looks.
    errno = failed;
    Fail("posix_spawn " + storage[0]);
  }
  return pid;
}

// Plain numbers without ownership: a copy names the same descriptors, so each must be closed
// through one copy only. -1 stands for closed.
struct Pipe {
  int read = -1;
  int write = -1;
};

Pipe MakePipe() {
  std::array<int, 2> fds{};
  // Close-on-exec keeps the parent's ends out of the child. A child holding a copy of its own
  // input's write end would never see that input end.
  if (pipe2(fds.data(), O_CLOEXEC) != 0) Fail("pipe2");
  return {fds[0], fds[1]};
}

// Resetting to -1 makes a second call do nothing and makes poll skip the entry, so RunWith can
// close a stream early and again at the end.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// One field tells how the child ended: a normal exit with 3 gives {3, 0}, a death by SIGKILL gives
// {-1, 9}.
struct Ending {
  int exit_status = -1;
  int signal = 0;
};

// Blocks until the child ends and reaps it, so it may be called once per pid. A wait interrupted
// by a signal is simply repeated.
Ending WaitForEnd(int pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) Fail("waitpid");
  }
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

int WaitFor(int pid) { return WaitForEnd(pid).exit_status; }

// Appends what fd has to sink; false at the end of the stream.
bool Drain(int fd, std::string& sink) {
  std::array<char, READ_CHUNK> buffer{};
  // One read per call, so 10000 bytes take at least three calls. On a blocking descriptor this
  // waits for data, which is why the timed callers poll first.
  const ssize_t n = read(fd, buffer.data(), buffer.size());
  if (n > 0) {
    sink.append(buffer.data(), static_cast<std::size_t>(n));
    return true;
  }
  // An interrupted or empty-handed read counts as still open and the caller tries again; zero
  // bytes or any other error is the end.
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

int OpenFile(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) Fail("open " + path);
  return fd;
}

// Feeds input and collects output in one poll loop, because doing one after the other could
// deadlock: the child would block on a full output pipe while this process blocked on a full input
// pipe.
ProcessResult RunWith(const std::vector<std::string>& args, std::string_view input, Streams streams,
                      const Surroundings& surroundings) {
  IgnoreBrokenPipes();
  Pipe in = MakePipe();
  Pipe out = MakePipe();
  Pipe err = streams == Streams::Merged ? out : MakePipe();
  const int in_fd =
      surroundings.input_file ? OpenFile(*surroundings.input_file, O_RDONLY) : in.read;
  const int out_fd =
      surroundings.output_file ? OpenFile(*surroundings.output_file, O_WRONLY) : out.write;
  // With the read end gone before the child starts, its writes to that pipe fail with EPIPE from
  // the first one on.
  if (surroundings.output_closed) CloseFd(out.read);
  const int pid =
      Spawn(args, in_fd, out_fd, err.write, ChildSignals::AsThisProcess, surroundings.environment);
  if (surroundings.address_space_bytes) {
    // The child waits for its input, which has not been written yet: the limit is in place
    // before it needs memory for any of it.
    const rlimit limit{*surroundings.address_space_bytes, *surroundings.address_space_bytes};
    if (prlimit(pid, RLIMIT_AS, &limit, nullptr) != 0) Fail("prlimit");
  }
  if (in_fd != in.read) close(in_fd);
  if (out_fd != out.write) close(out_fd);
  // A file in place of a pipe leaves our end without a use: input is then not sent, and result.out
  // stays empty when output goes to a file.
  if (surroundings.input_file) CloseFd(in.write);
  if (surroundings.output_file) CloseFd(out.read);
  CloseFd(in.read);
  // The child has its own copies by now. If ours stayed open, the output would never reach its end
  // and the loop would run to the deadline.
  CloseFd(out.write);
  if (streams == Streams::Separate) CloseFd(err.write);
  // Merged made err a copy of out, so its read end is dropped without closing; otherwise two
  // entries would drain the same descriptor.
  if (streams == Streams::Merged) err.read = -1;
  // A blocking write of a long input would hold up the loop, and with it the reading of output.
  if (in.write >= 0) fcntl(in.write, F_SETFL, O_NONBLOCK);

  ProcessResult result;
  std::size_t written = 0;
  if (input.empty()) CloseFd(in.write);
  const auto deadline = std::chrono::steady_clock::now() + RUN_TIMEOUT;
  // Ends when both outputs have ended, even if input is left over; closing in.write below then
  // ends the child's input before the wait.
  while (out.read >= 0 || err.read >= 0) {
    // A timeout does not throw: the result keeps the output so far, with exit status -1 for the
    // killed child.
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      break;
    }
    std::array<pollfd, 3> fds{
        {{in.write, POLLOUT, 0}, {out.read, POLLIN, 0}, {err.read, POLLIN, 0}}};
    // The 100 ms limit brings the loop back to the deadline check when nothing happens. After
    // EINTR the revents are still zero, so the round does nothing.
    if (poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR) Fail("poll");
    if (in.write >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n = write(in.write, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // Endless input starts over after its last byte, so the next condition is not met by length
      // and only EPIPE closes the pipe.
      if (written == input.size() && surroundings.input_endless) written = 0;
      if (written == input.size() || (n < 0 && errno == EPIPE)) CloseFd(in.write);
    }
    // A hang-up can arrive with data still in the pipe, so the stream is closed only once Drain
    // reports its end.
    if (out.read >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
        !Drain(out.read, result.out)) {
      CloseFd(out.read);
    }
    if (err.read >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
        !Drain(err.read, result.err)) {
      CloseFd(err.read);
    }
  }
  CloseFd(in.write);
  CloseFd(out.read);
  CloseFd(err.read);
  result.exit_status = WaitFor(pid);
  return result;
}

}  // namespace

ProcessResult RunCli(const std::vector<std::string>& args, std::string_view input,
                     Streams streams) {
  return RunWith(args, input, streams, {});
}

ProcessResult RunCli(const std::vector<std::string>& args, std::string_view input,
                     const Surroundings& surroundings) {
  return RunWith(args, input, Streams::Separate, surroundings);
}

CliConversation::CliConversation(const std::vector<std::string>& args) {
  IgnoreBrokenPipes();
  Pipe in = MakePipe();
  Pipe out = MakePipe();
  // Standard error is shared with the test's own. Default signal actions let Signal affect the
  // child as it would in a shell.
  pid_ = Spawn(args, in.read, out.write, STDERR_FILENO, ChildSignals::Default);
  close(in.read);
  close(out.write);
  in_fd_ = in.write;
  out_fd_ = out.read;
}

CliConversation::~CliConversation() {
  if (pid_ > 0) Finish();
}

// Blocks until the child has taken everything. A write may accept only part: if 4 of 10 bytes go,
// the remaining 6 are sent next round.
void CliConversation::Send(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(in_fd_, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("write to vandrelcalc");
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Bytes after the newline wait in pending_: if "1\n2\n" arrives at once, this call returns "1" and
// the next returns "2" without reading. Buffered lines are returned even when the timeout is zero.
std::optional<std::string> CliConversation::ReadLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    const std::size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd fd{out_fd_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    // Text without a final newline is not returned as a line; it stays in pending_.
    if (!Drain(out_fd_, pending_)) return std::nullopt;
  }
}

// The order matters: closing the input lets the child finish, draining keeps it from blocking on a
// full pipe, and only then is it waited for. Output not yet read by ReadLine is discarded.
int CliConversation::Finish() {
  CloseFd(in_fd_);
  std::string rest;
  while (Drain(out_fd_, rest)) {
  }
  CloseFd(out_fd_);
  const Ending ending = WaitForEnd(pid_);
  // Tells the destructor that the child is already reaped.
  pid_ = -1;
  end_signal_ = ending.signal;
  return ending.exit_status;
}

void CliConversation::Signal(int signal) {
  if (kill(pid_, signal) != 0) Fail("kill");
}

// Types one line per prompt seen, then reads until the program exits, so the last line should make
// it quit. The terminal carries both output streams, so everything lands in result.out.
ProcessResult RunCliAtPrompt(const std::vector<std::string>& lines, std::string_view prompt) {
  IgnoreBrokenPipes();
  std::vector<std::string> storage = WithProgram({});
  std::vector<char*> argv = ArgumentVector(storage);
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid < 0) Fail("forkpty");
  if (pid == 0) {
    DefaultSignalsInChild();
    setenv("TERM", "dumb", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("VANDRELCALC_HISTORY", "off", 1);  // the history of the person running the tests stays
    execv(argv[0], argv.data());
    // _exit skips the exit handlers and buffered output the child inherited from the test process.
    _exit(127);
  }

  ProcessResult result;
  const auto deadline = std::chrono::steady_clock::now() + RUN_TIMEOUT;
  std::size_t next_line = 0;
  std::size_t seen_up_to = 0;  // output already searched for a prompt
  bool open = true;
  while (open && std::chrono::steady_clock::now() < deadline) {
    pollfd fd{terminal, POLLIN, 0};
    if (poll(&fd, 1, 100) > 0) {
      // A pseudo-terminal reports EIO, not the end of the stream, once the child is gone.
      open = Drain(terminal, result.out);
    }
    const std::size_t prompt_at = result.out.find(prompt, seen_up_to);
    if (prompt_at != std::string::npos && next_line < lines.size()) {
      // Moves on only when a line is typed. A "> " found at 10 makes the next search start at 12,
      // so two prompts from one read are answered in two rounds.
      seen_up_to = prompt_at + prompt.size();
      const std::string typed = lines[next_line++] + "\n";
      if (write(terminal, typed.data(), typed.size()) < 0) Fail("write to the terminal");
    }
  }
  if (open) kill(pid, SIGKILL);
  close(terminal);
  result.exit_status = WaitFor(pid);
  return result;
}

PromptConversation::PromptConversation(const std::vector<std::string>& args,
                                       const std::vector<std::string>& environment,
                                       unsigned short columns, int standard_output) {
  IgnoreBrokenPipes();
  std::vector<std::string> storage = WithProgram(args);
  std::vector<char*> argv = ArgumentVector(storage);
  std::vector<std::string> settings = environment;  // copied before the fork: no allocation after
  winsize size{};
  size.ws_row = 24;
  size.ws_col = columns;
  // Zero columns passes no size and leaves the terminal at its default.
  const pid_t pid = forkpty(&terminal_, nullptr, nullptr, columns != 0 ? &size : nullptr);
  if (pid < 0) Fail("forkpty");
  if (pid == 0) {
    DefaultSignalsInChild();
    setenv("TERM", "dumb", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("VANDRELCALC_HISTORY", "off", 1);  // unless environment turns it on
    // putenv keeps the pointer instead of copying, so settings must live until execv. Coming after
    // the setenv calls, these entries replace the defaults.
    for (std::string& setting : settings) putenv(setting.data());
    // Only standard output is redirected; input and errors stay on the terminal. Status 126 tells
    // this failure from the 127 of a failed execv.
    if (standard_output >= 0 && dup2(standard_output, STDOUT_FILENO) < 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  pid_ = pid;
}

PromptConversation::~PromptConversation() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);  // a test that did not get to its end
  Finish();
}

// Sends the keys exactly as given, so the caller includes the one for Enter.
void PromptConversation::Type(std::string_view keys) {
  while (!keys.empty()) {
    const ssize_t n = write(terminal_, keys.data(), keys.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("write to the terminal");
    }
    keys.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PromptConversation::Drain(std::chrono::milliseconds timeout) {
  pollfd fd{terminal_, POLLIN, 0};
  if (open_ && poll(&fd, 1, static_cast<int>(timeout.count())) > 0) {
    // A pseudo-terminal reports EIO, not the end of the stream, once the child is gone.
    open_ = testing::Drain(terminal_, screen_);
  }
}

// Each match uses up the screen text to its end, so waiting twice for the same text needs two
// occurrences. The search comes before the open_ check, so text from the last read is still found.
bool PromptConversation::WaitFor(std::string_view text) {
  const auto deadline = std::chrono::steady_clock::now() + RUN_TIMEOUT;
  while (true) {
    const std::size_t at = screen_.find(text, seen_up_to_);
    if (at != std::string::npos) {
      seen_up_to_ = at + text.size();
      return true;
    }
    if (!open_ || std::chrono::steady_clock::now() > deadline) return false;
    Drain(std::chrono::milliseconds{100});
  }
}

void PromptConversation::Signal(int signal) {
  if (kill(pid_, signal) != 0) Fail("kill");
}

// Types nothing itself: the program must already be on its way out, or it is killed at the
// deadline. The result holds the whole screen, including text WaitFor has matched.
ProcessResult PromptConversation::Finish() {
  const auto deadline = std::chrono::steady_clock::now() + RUN_TIMEOUT;
  while (open_ && std::chrono::steady_clock::now() < deadline) {
    Drain(std::chrono::milliseconds{100});
  }
  if (open_) kill(pid_, SIGKILL);
  close(terminal_);
  const Ending ending = WaitForEnd(pid_);
  pid_ = -1;
  return {screen_, {}, ending.exit_status, ending.signal};
}

}  // namespace vandrelcalc::cli::testing
