// InputLines: lines read from a descriptor: piped lines, --json requests, and the prompt
// where there is no line editing.
//
// Unlike std::getline on std::cin, it tells the end of input from a read error, and a line
// too large to hold in memory from both: such a line is skipped up to its line end and the
// lines after it are read as usual.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vandrelcalc::cli {

class InputLines {
 public:
  enum class Got {
    Line,         // a line, without its "\n"
    TooLarge,     // a line that could not be held in memory; line is left empty
    End,          // the end of input, or an ending signal has come (see ending_signals.hpp)
    Failed,       // a read error: error() says which; nothing more is read
    Interrupted,  // Ctrl-C at the prompt, when asked for: the line so far is dropped
  };

  // prompt_interrupts: a read that Ctrl-C interrupts answers Interrupted (see
  // prompt_interrupts.hpp), for the prompt of plain input.
  explicit InputLines(int fd, bool prompt_interrupts = false);

  // The next line. A UTF-8 byte-order mark at the very start of input is not part of it.
  Got Next(std::string& line);
  // Next as a view, valid until the next call: a line that lies whole in the read buffer
  // is not copied.
  Got NextView(std::string_view& line);
  // Called before a read that would wait, when nothing more is waiting to be read: the
  // host flushes its answers there, so that a program that writes a line and waits gets
  // its answer, while input that is already there is read on without a flush.
  void SetBeforeWaiting(std::function<void()> before_waiting) {
    before_waiting_ = std::move(before_waiting);
  }
  // The errno of the read error once Next has answered Failed.
  int error() const { return error_; }

 private:
  // Next as the input has it, a byte-order mark included.
  Got NextRaw(std::string& line);
  // Reads more input into the buffer; false at the end of input, on a read error, for an
  // ending signal, or for Ctrl-C when asked for.
  bool Fill();

  int fd_;
  bool prompt_interrupts_;
  bool interrupted_ = false;  // Fill stopped for Ctrl-C
  std::vector<char> buffer_;
  std::size_t start_ = 0;  // the unread part of buffer_ is [start_, end_)
  std::size_t end_ = 0;
  bool at_start_ = true;
  bool at_end_ = false;
  int error_ = 0;
  std::string spill_;  // NextView's line when it does not lie whole in the buffer
  std::function<void()> before_waiting_;
};

}  // namespace vandrelcalc::cli
