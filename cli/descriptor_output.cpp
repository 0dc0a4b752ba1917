// DescriptorOutput: one buffer, flushed with write(2) once the descriptor can take it;
// an ending signal stops the writing (see signal_safe_wait.hpp).
#include "cli/descriptor_output.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/signal_safe_wait.hpp"

namespace vandrelcalc::cli {

DescriptorOutput::DescriptorOutput(int fd) : fd_(fd) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool DescriptorOutput::WriteAll(const char* text, std::size_t size) {
  while (size > 0 && !failed_) {
    if (WaitUntilReady(fd_, POLLOUT, false) == Readiness::Ending) {
      failed_ = true;
      break;
    }
    const ssize_t n = ::write(fd_, text, size);
    if (n >= 0) {
      text += n;
      size -= static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      failed_ = true;
    }
  }
  return !failed_;
}

bool DescriptorOutput::FlushBuffer() {
  const auto size = static_cast<std::size_t>(pptr() - pbase());
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return WriteAll(buffer_.data(), size);
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type character) {
  if (!FlushBuffer()) return traits_type::eof();
  if (traits_type::eq_int_type(character, traits_type::eof())) {
    return traits_type::not_eof(character);
  }
  *pptr() = traits_type::to_char_type(character);
  pbump(1);
  return character;
}

std::streamsize DescriptorOutput::xsputn(const char* text, std::streamsize count) {
  if (count <= 0) return 0;  // an empty text may come without any characters behind it
  const auto size = static_cast<std::size_t>(count);
  const auto room = static_cast<std::size_t>(epptr() - pptr());
  if (size <= room) {
    std::memcpy(pptr(), text, size);
    pbump(static_cast<int>(size));
    return count;
  }
  // Too large for what is left: what is buffered goes first, then the text itself.
  if (!FlushBuffer()) return 0;
  if (size < buffer_.size()) {
    std::memcpy(pptr(), text, size);
    pbump(static_cast<int>(size));
    return count;
  }
  return WriteAll(text, size) ? count : 0;
}

int DescriptorOutput::sync() { return FlushBuffer() ? 0 : -1; }

}  // namespace vandrelcalc::cli
