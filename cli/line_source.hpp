// LineSource: where the prompt reads its lines, with line editing when libedit is built in.
#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vandrelcalc::cli {

class LineSource {
 public:
  // The words that complete word, typed at the end of line_before (see completion.hpp).
  using Completer =
      std::function<std::vector<std::string>(std::string_view line_before, std::string_view word)>;

  virtual ~LineSource() = default;
  // Shows the prompt and reads one line without its line end; false at the end of input.
  virtual bool ReadLine(std::string& line) = 0;
  // What Tab offers, where the source edits lines; plain input has no Tab to offer it at.
  virtual void SetCompleter(Completer) {}
};

// Lines from streams: the prompt written to out, the line read with std::getline. The
// in-process tests of the prompt read through it.
class StreamLineSource : public LineSource {
 public:
  StreamLineSource(std::istream& in, std::ostream& out, std::string_view prompt);
  bool ReadLine(std::string& line) override;

 private:
  std::istream& in_;
  std::ostream& out_;
  std::string prompt_;
};

// The terminal's source: libedit's line editing and history when the build found libedit,
// plain input in the terminal's line mode otherwise. The history is read from the file history names, when there is
// one, and written back to it when the source is done.
std::unique_ptr<LineSource> MakeTerminalLineSource(std::string_view prompt,
                                                   std::optional<std::string> history);

}  // namespace vandrelcalc::cli
