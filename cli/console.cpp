// Console: results on standard output, notes and boxes on standard error.
#include "cli/console.hpp"

#include <sys/ioctl.h>

namespace vandrelcalc::cli {
namespace {

constexpr std::string_view BOX_INDENT = "  ";

}  // namespace

Console::Console(std::ostream& out, std::ostream& err, Flushing flushing)
    : out_(out), err_(err), flushing_(flushing) {}

void Console::Result(std::string_view text) {
  if (WritesIntoTheBuffer()) {
    // The buffer keeps the line together: the text and its line end go in one after the
    // other, without a copy of their own.
    std::streambuf& buffer = *out_.rdbuf();
    const auto size = static_cast<std::streamsize>(text.size());
    if (buffer.sputn(text.data(), size) != size ||
        buffer.sputc('\n') == std::streambuf::traits_type::eof()) {
      out_.setstate(std::ios::badbit);
    }
  } else {
    line_.assign(text);
    line_ += '\n';
    WriteOut(line_);
  }
  if (flushing_.each_result) out_.flush();
}

// A result line is short: the stream's sentry would cost more than writing it into the
// buffer. With no tied stream to flush and no unit buffering, that is all write does.
bool Console::WritesIntoTheBuffer() const {
  return out_.tie() == nullptr && (out_.flags() & std::ios::unitbuf) == 0 && out_.good();
}

void Console::WriteOut(std::string_view text) {
  if (!WritesIntoTheBuffer()) {
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    return;
  }
  const auto size = static_cast<std::streamsize>(text.size());
  if (out_.rdbuf()->sputn(text.data(), size) != size) out_.setstate(std::ios::badbit);
}

void Console::WriteErr(std::string_view text) {
  // Standard output is buffered: flush it first, so that a reader of both streams sees
  // each note or box before the result it belongs to and after the ones before it.
  if (flushing_.around_notes) out_.flush();
  err_.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (flushing_.around_notes) err_.flush();
}

void Console::Note(std::string_view text) {
  note_.assign(text);
  note_ += '\n';
  WriteErr(note_);
}

void Console::Box(const MessageBoxText& box) {
  note_.clear();
  AppendBox(note_, box);
  WriteErr(note_);
}

void Console::ErrorBlock(std::string_view caption, std::string_view gloss) {
  note_.clear();
  AppendTerminalLines(note_, caption, {});
  note_ += '\n';
  note_ += gloss;
  note_ += '\n';
  WriteErr(note_);
}

void Console::Flush() {
  out_.flush();
  err_.flush();
}

std::size_t Console::GlossColumns() const {
  winsize size{};
  if (gloss_terminal_ < 0 || ::ioctl(gloss_terminal_, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

void Console::Text(std::string_view text) {
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  out_.flush();
}

void AppendTerminalLines(std::string& out, std::string_view text, std::string_view indent) {
  while (true) {
    const std::size_t end = text.find_first_of("\r\n");
    out += indent;
    out += text.substr(0, end);
    if (end == std::string_view::npos) return;
    out += '\n';
    const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    text.remove_prefix(end + (crlf ? 2 : 1));
    if (text.empty()) return;
  }
}

std::string ToTerminalLines(std::string_view text) {
  std::string lines;
  lines.reserve(text.size());
  AppendTerminalLines(lines, text, {});
  return lines;
}

void AppendBox(std::string& out, const MessageBoxText& box) {
  AppendTerminalLines(out, box.caption, {});
  out += '\n';
  AppendTerminalLines(out, box.text, BOX_INDENT);
  out += '\n';
}

std::string FormatBox(const MessageBoxText& box) {
  std::string formatted;
  AppendBox(formatted, box);
  return formatted;
}

}  // namespace vandrelcalc::cli
