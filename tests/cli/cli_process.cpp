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

extern char** environ;

namespace vandrelcalc::cli::testing {
namespace {

constexpr std::chrono::milliseconds RUN_TIMEOUT{60000};  // generous for sanitizer builds
constexpr std::size_t READ_CHUNK = 4096;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": errno " + std::to_string(errno));
}

// A child that exits early must not kill the test with SIGPIPE while it is being fed.
void IgnoreBrokenPipes() {
  static const bool ignored = [] {
    signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)ignored;
}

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
int Spawn(const std::vector<std::string>& args, int in, int out, int err) {
  std::vector<std::string> storage = WithProgram(args);
  std::vector<char*> argv = ArgumentVector(storage);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    errno = failed;
    Fail("posix_spawn " + storage[0]);
  }
  return pid;
}

struct Pipe {
  int read = -1;
  int write = -1;
};

Pipe MakePipe() {
  std::array<int, 2> fds{};
  if (pipe2(fds.data(), O_CLOEXEC) != 0) Fail("pipe2");
  return {fds[0], fds[1]};
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

int WaitFor(int pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) Fail("waitpid");
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Appends what fd has to sink; false at the end of the stream.
bool Drain(int fd, std::string& sink) {
  std::array<char, READ_CHUNK> buffer{};
  const ssize_t n = read(fd, buffer.data(), buffer.size());
  if (n > 0) {
    sink.append(buffer.data(), static_cast<std::size_t>(n));
    return true;
  }
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

int OpenFile(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) Fail("open " + path);
  return fd;
}

ProcessResult RunWith(const std::vector<std::string>& args, std::string_view input,
                      Streams streams, const Surroundings& surroundings) {
  IgnoreBrokenPipes();
  Pipe in = MakePipe();
  Pipe out = MakePipe();
  Pipe err = streams == Streams::Merged ? out : MakePipe();
  const int in_fd = surroundings.input_file ? OpenFile(*surroundings.input_file, O_RDONLY) : in.read;
  const int out_fd =
      surroundings.output_file ? OpenFile(*surroundings.output_file, O_WRONLY) : out.write;
  if (surroundings.output_closed) CloseFd(out.read);
  const int pid = Spawn(args, in_fd, out_fd, err.write);
  if (surroundings.address_space_bytes) {
    // The child waits for its input, which has not been written yet: the limit is in place
    // before it needs memory for any of it.
    const rlimit limit{*surroundings.address_space_bytes, *surroundings.address_space_bytes};
    if (prlimit(pid, RLIMIT_AS, &limit, nullptr) != 0) Fail("prlimit");
  }
  if (in_fd != in.read) close(in_fd);
  if (out_fd != out.write) close(out_fd);
  if (surroundings.input_file) CloseFd(in.write);
  if (surroundings.output_file) CloseFd(out.read);
  CloseFd(in.read);
  CloseFd(out.write);
  if (streams == Streams::Separate) CloseFd(err.write);
  if (streams == Streams::Merged) err.read = -1;
  if (in.write >= 0) fcntl(in.write, F_SETFL, O_NONBLOCK);

  ProcessResult result;
  std::size_t written = 0;
  if (input.empty()) CloseFd(in.write);
  const auto deadline = std::chrono::steady_clock::now() + RUN_TIMEOUT;
  while (out.read >= 0 || err.read >= 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      break;
    }
    std::array<pollfd, 3> fds{{{in.write, POLLOUT, 0}, {out.read, POLLIN, 0}, {err.read, POLLIN, 0}}};
    if (poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR) Fail("poll");
    if (in.write >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n = write(in.write, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (written == input.size() && surroundings.input_endless) written = 0;
      if (written == input.size() || (n < 0 && errno == EPIPE)) CloseFd(in.write);
    }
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
  pid_ = Spawn(args, in.read, out.write, STDERR_FILENO);
  close(in.read);
  close(out.write);
  in_fd_ = in.write;
  out_fd_ = out.read;
}

CliConversation::~CliConversation() {
  if (pid_ > 0) Finish();
}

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
    if (!Drain(out_fd_, pending_)) return std::nullopt;
  }
}

int CliConversation::Finish() {
  CloseFd(in_fd_);
  std::string rest;
  while (Drain(out_fd_, rest)) {
  }
  CloseFd(out_fd_);
  const int status = WaitFor(pid_);
  pid_ = -1;
  return status;
}

ProcessResult RunCliAtPrompt(const std::vector<std::string>& lines, std::string_view prompt) {
  IgnoreBrokenPipes();
  std::vector<std::string> storage = WithProgram({});
  std::vector<char*> argv = ArgumentVector(storage);
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid < 0) Fail("forkpty");
  if (pid == 0) {
    setenv("TERM", "dumb", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    execv(argv[0], argv.data());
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

}  // namespace vandrelcalc::cli::testing
