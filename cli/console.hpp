// Console: where the text front ends write results (standard output) and notes and error
// boxes (standard error), in the order they happen.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "cli/session.hpp"

namespace vandrelcalc::cli {

class Console {
 public:
  // flush_results: flush after every result (for a person watching a terminal); off for
  // pipes and files, where one buffered write per result keeps line mode lean.
  Console(std::ostream& out, std::ostream& err, bool flush_results);

  // One line on standard output.
  void Result(std::string_view text);
  // One line on standard error, after everything already written to standard output.
  void Note(std::string_view text);
  // A message box on standard error: the caption, then each line of the text indented.
  void Box(const MessageBoxText& box);
  // Lines of text on standard output as they are (help, listings).
  void Text(std::string_view text);

  // Whether every write so far reached both streams.
  bool Healthy() const;
  std::ostream& out() { return out_; }

 private:
  void WriteErr(std::string_view text);

  std::ostream& out_;
  std::ostream& err_;
  bool flush_results_;
  std::string line_;  // reused for each result: one write per line
};

// The box as readable terminal lines, each ending in "\n".
std::string FormatBox(const MessageBoxText& box);

// A CR LF or lone CR line break becomes "\n".
std::string ToTerminalLines(std::string_view text);

}  // namespace vandrelcalc::cli
