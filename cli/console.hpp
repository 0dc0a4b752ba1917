// Console: where the text front ends write results (standard output) and notes and error
// boxes (standard error), in the order they happen.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/calculator.hpp"

namespace vandrelcalc::cli {

class Console {
 public:
  struct Flushing {
    // Flush after every result: for a person watching a terminal. Off for pipes and
    // files, where one buffered write per result keeps line mode lean.
    bool each_result = false;
    // Flush standard output before each note and standard error after it: needed where a
    // person watches either stream or both reach the same file (2>&1), so that a box
    // shows up before its result. Elsewhere the notes are buffered like the results.
    bool around_notes = true;
  };

  Console(std::ostream& out, std::ostream& err, Flushing flushing);

  // One line on standard output.
  void Result(std::string_view text);
  // One line on standard error, after everything already written to standard output.
  void Note(std::string_view text);
  // A message box on standard error: the caption, then each line of the text indented.
  void Box(const MessageBoxText& box);
  // An error at a terminal in one block on standard error: the caption of its error box,
  // then the explanation (see error_gloss.hpp), which carries the box's number and message.
  void ErrorBlock(std::string_view caption, std::string_view gloss);
  // Lines of text on standard output as they are (help, listings).
  void Text(std::string_view text);
  // Both streams written out now: before a wait for input, so that a reader of a pipe has
  // every answer to what it sent.
  void Flush();

  // Whether an evaluation's error is also explained on standard error (see error_gloss.hpp).
  void SetErrorGloss(bool shown) { error_gloss_ = shown; }
  bool ErrorGloss() const { return error_gloss_; }
  // The terminal whose width the explanation's text line is fitted to; -1 (the default):
  // none, the line is shown whole.
  void SetGlossTerminal(int fd) { gloss_terminal_ = fd; }
  // That terminal's width in columns as it is now; 0 when there is none or it is unknown.
  std::size_t GlossColumns() const;

  // Whether a write to standard output has failed: the front ends stop there, as nothing
  // more they write can arrive.
  bool OutputFailed() const { return out_.fail(); }

 private:
  bool WritesIntoTheBuffer() const;
  void WriteOut(std::string_view text);
  void WriteErr(std::string_view text);

  std::ostream& out_;
  std::ostream& err_;
  Flushing flushing_;
  std::string line_;  // reused for each result: one write per line to an unbuffered stream
  std::string note_;  // reused for each note and box
  bool error_gloss_ = false;
  int gloss_terminal_ = -1;
};

// Appends text line by line, each line led by indent; CR LF, a lone CR and LF become "\n".
// A break at the very end starts no further line.
void AppendTerminalLines(std::string& out, std::string_view text, std::string_view indent);
std::string ToTerminalLines(std::string_view text);

// The box as readable terminal lines: the caption, then each line of the text indented;
// every line ends in "\n".
void AppendBox(std::string& out, const MessageBoxText& box);
std::string FormatBox(const MessageBoxText& box);

}  // namespace vandrelcalc::cli
