// Terminal characters: UTF-8 decoded byte by byte from the descriptor, raw bytes kept.
#include "cli/terminal_characters.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

#include "cli/signal_safe_wait.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::cli {
namespace {

// Bytes read ahead that belong to the characters after the one just given.
std::deque<unsigned char>& PendingBytes() {
  static std::deque<unsigned char> pending;
  return pending;
}

constexpr int END_OF_INPUT = -1;
constexpr int INTERRUPTED = -2;  // Ctrl-C came while waiting for the byte

bool line_abandoned = false;

// The next byte, END_OF_INPUT at the end of input or on a read error, or INTERRUPTED.
int NextByte(int fd) {
  auto& pending = PendingBytes();
  if (!pending.empty()) {
    const unsigned char byte = pending.front();
    pending.pop_front();
    return byte;
  }
  unsigned char byte = 0;
  while (true) {
    switch (WaitUntilReady(fd, POLLIN, true)) {
      case Readiness::Ending:
        return END_OF_INPUT;
      case Readiness::Interrupted:
        return INTERRUPTED;
      case Readiness::Ready:
        break;
    }
    const ssize_t n = ::read(fd, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;  // the wait tells what the signal was
    return END_OF_INPUT;
  }
}

// How many bytes a sequence led by lead has; 0 for a byte that leads none.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool IsContinuation(int byte) { return byte >= 0x80 && byte <= 0xBF; }

// Ctrl-C: the line is dropped (see TakeAbandonedLine), and Enter ends it for libedit,
// which leaves it on the screen as typed, marked as the terminal marks it in line mode.
int AbandonLine() {
  line_abandoned = true;
  PendingBytes().clear();
  constexpr std::string_view MARK = "^C";
  static_cast<void>(::write(STDOUT_FILENO, MARK.data(), MARK.size()));
  return '\n';
}

char32_t DecodeValid(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  // The lead byte's own bits: 5 of a two-byte sequence, 4 of three, 3 of four.
  const unsigned lead_bits = sequence.size() == 2 ? 0x1F : sequence.size() == 3 ? 0x0F : 0x07;
  char32_t code = lead & lead_bits;
  for (std::size_t i = 1; i < sequence.size(); ++i) {
    code = (code << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
  }
  return code;
}

}  // namespace

int ReadTerminalCharacter(std::FILE* stream) {
  const int fd = stream != nullptr ? ::fileno(stream) : STDIN_FILENO;
  const int lead = NextByte(fd);
  if (lead == INTERRUPTED) return AbandonLine();
  if (lead < 0) return -1;
  const std::size_t length = SequenceLength(static_cast<unsigned char>(lead));
  if (length == 1) return lead;
  if (length == 0) return RAW_BYTE_BASE + lead;

  std::string sequence(1, static_cast<char>(lead));
  while (sequence.size() < length) {
    const int next = NextByte(fd);
    if (next == INTERRUPTED) return AbandonLine();  // the cut character goes with the line
    if (next < 0) break;
    if (!IsContinuation(next)) {
      PendingBytes().push_back(static_cast<unsigned char>(next));  // starts the next character
      break;
    }
    sequence += static_cast<char>(next);
  }
  if (sequence.size() == length && !FindInvalidUtf8(sequence)) {
    return static_cast<int>(DecodeValid(sequence));
  }
  // Not a character: the lead byte stands alone, the bytes after it are read again. Those
  // go before any byte already pending, which came after them.
  auto& pending = PendingBytes();
  for (std::size_t i = sequence.size(); i-- > 1;) {
    pending.push_front(static_cast<unsigned char>(sequence[i]));
  }
  return RAW_BYTE_BASE + lead;
}

bool TakeAbandonedLine() { return std::exchange(line_abandoned, false); }

void RestoreRawBytes(std::string& line) {
  // RAW_BYTE_BASE + byte in UTF-8: F4 8F, then BC to BF, then a continuation byte.
  std::size_t at = 0;
  while ((at = line.find("\xF4\x8F", at)) != std::string::npos) {
    if (at + 3 < line.size()) {
      const auto third = static_cast<unsigned char>(line[at + 2]);
      const auto fourth = static_cast<unsigned char>(line[at + 3]);
      if (third >= 0xBC && third <= 0xBF && IsContinuation(fourth)) {
        const int byte = ((third & 0x03) << 6) | (fourth & 0x3F);
        line.replace(at, 4, 1, static_cast<char>(byte));
        ++at;
        continue;
      }
    }
    at += 2;
  }
}

}  // namespace vandrelcalc::cli
