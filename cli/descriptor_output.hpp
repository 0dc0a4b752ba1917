// DescriptorOutput: a stream buffer that writes to a descriptor with write(2).
//
// Standard output goes through it so that a write interrupted by an ending signal fails at
// once (see ending_signals.hpp) instead of being retried on a pipe that nobody reads.
#pragma once

#include <array>
#include <cstddef>
#include <streambuf>

namespace vandrelcalc::cli {

class DescriptorOutput : public std::streambuf {
 public:
  explicit DescriptorOutput(int fd);

 protected:
  int_type overflow(int_type character) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  // Writes all of [text, text + size); false on a failed write, after which nothing is
  // written any more.
  bool WriteAll(const char* text, std::size_t size);
  bool FlushBuffer();

  // As large as the buffer of the standard streams: piped results reach their reader in
  // the same pieces as before.
  static constexpr std::size_t BUFFER_SIZE = 8 * 1024;
  int fd_;
  bool failed_ = false;
  std::array<char, BUFFER_SIZE> buffer_{};
};

}  // namespace vandrelcalc::cli
