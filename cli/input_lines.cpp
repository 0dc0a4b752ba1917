// InputLines: read(2) into one buffer, lines cut at "\n".
#include "cli/input_lines.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>
#include <string_view>

#include "cli/ending_signals.hpp"
#include "cli/signal_safe_wait.hpp"

namespace vandrelcalc::cli {
namespace {

constexpr std::size_t READ_SIZE = 64 * 1024;
constexpr std::string_view BYTE_ORDER_MARK = "\xef\xbb\xbf";

// Whether a read of fd would return at once: input (or its end, or an error) is there.
bool InputWaiting(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, 0) != 0;
}

}  // namespace

InputLines::InputLines(int fd, bool prompt_interrupts)
    : fd_(fd), prompt_interrupts_(prompt_interrupts), buffer_(READ_SIZE) {}

bool InputLines::Fill() {
  if (at_end_ || error_ != 0) return false;
  start_ = 0;
  end_ = 0;
  while (true) {
    if (before_waiting_ && !InputWaiting(fd_)) before_waiting_();
    switch (WaitUntilReady(fd_, POLLIN, prompt_interrupts_)) {
      case Readiness::Ending:
        at_end_ = true;  // the run is ending: what is not read yet is left unread
        return false;
      case Readiness::Interrupted:
        interrupted_ = true;
        return false;
      case Readiness::Ready:
        break;
    }
    const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n > 0) {
      end_ = static_cast<std::size_t>(n);
      return true;
    }
    if (n == 0) {
      at_end_ = true;
      return false;
    }
    if (errno == EINTR) continue;  // the wait tells what the signal was
    error_ = errno;
    return false;
  }
}

InputLines::Got InputLines::Next(std::string& line) {
  const Got got = NextRaw(line);
  if (at_start_ && got == Got::Line && std::string_view{line}.starts_with(BYTE_ORDER_MARK)) {
    line.erase(0, BYTE_ORDER_MARK.size());
  }
  at_start_ = false;
  return got;
}

InputLines::Got InputLines::NextView(std::string_view& line) {
  const char* begin = buffer_.data() + start_;
  const auto* newline = static_cast<const char*>(std::memchr(begin, '\n', end_ - start_));
  if (newline == nullptr || EndingSignal() != 0) {
    const Got got = Next(spill_);
    line = spill_;
    return got;
  }
  line = std::string_view{begin, static_cast<std::size_t>(newline - begin)};
  start_ += line.size() + 1;
  if (std::exchange(at_start_, false) && line.starts_with(BYTE_ORDER_MARK)) {
    line.remove_prefix(BYTE_ORDER_MARK.size());
  }
  return Got::Line;
}

InputLines::Got InputLines::NextRaw(std::string& line) {
  line.clear();
  if (EndingSignal() != 0) return Got::End;
  bool too_large = false;
  bool any = false;  // any byte of this line seen, its line end included
  while (true) {
    if (start_ == end_ && !Fill()) {
      if (EndingSignal() != 0) return Got::End;  // a line cut short is not one to answer
      if (std::exchange(interrupted_, false)) return Got::Interrupted;
      if (error_ != 0) return Got::Failed;
      if (!any) return Got::End;
      return too_large ? Got::TooLarge : Got::Line;  // the last line had no line end
    }
    any = true;
    const char* begin = buffer_.data() + start_;
    const auto* newline = static_cast<const char*>(std::memchr(begin, '\n', end_ - start_));
    const std::size_t length = newline ? static_cast<std::size_t>(newline - begin) : end_ - start_;
    if (!too_large) {
      try {
        line.append(begin, length);
      } catch (const std::bad_alloc&) {
        too_large = true;
      } catch (const std::length_error&) {
        too_large = true;
      }
      if (too_large) std::string{}.swap(line);  // give the memory back for the lines after it
    }
    start_ += length;
    if (newline) {
      ++start_;
      return too_large ? Got::TooLarge : Got::Line;
    }
  }
}

}  // namespace vandrelcalc::cli
