// Console: results on standard output, notes and boxes on standard error.
#include "cli/console.hpp"

namespace vandrelcalc::cli {
namespace {

constexpr std::string_view BOX_INDENT = "  ";

}  // namespace

Console::Console(std::ostream& out, std::ostream& err, bool flush_results)
    : out_(out), err_(err), flush_results_(flush_results) {}

void Console::Result(std::string_view text) {
  line_.assign(text);
  line_ += '\n';
  out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
  if (flush_results_) out_.flush();
}

void Console::WriteErr(std::string_view text) {
  // Standard output is buffered: flush it first, so that a reader of both streams sees
  // each note or box before the result it belongs to and after the ones before it.
  out_.flush();
  err_.write(text.data(), static_cast<std::streamsize>(text.size()));
  err_.flush();
}

void Console::Note(std::string_view text) {
  std::string line{text};
  line += '\n';
  WriteErr(line);
}

void Console::Box(const MessageBoxText& box) { WriteErr(FormatBox(box)); }

void Console::Text(std::string_view text) {
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  out_.flush();
}

bool Console::Healthy() const { return out_.good() && err_.good(); }

std::string ToTerminalLines(std::string_view text) {
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      lines += text[i];
      continue;
    }
    lines += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return lines;
}

std::string FormatBox(const MessageBoxText& box) {
  std::string formatted = ToTerminalLines(box.caption);
  formatted += '\n';
  const std::string text = ToTerminalLines(box.text);
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string_view line =
        std::string_view{text}.substr(start, end == std::string::npos ? end : end - start);
    formatted += BOX_INDENT;
    formatted += line;
    formatted += '\n';
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return formatted;
}

}  // namespace vandrelcalc::cli
