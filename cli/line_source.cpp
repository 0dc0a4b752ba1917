// Line sources of the prompt: plain streams, or libedit's readline interface.
#include "cli/line_source.hpp"

#include <iostream>
#include <optional>
#include <utility>

#include "cli/ending_signals.hpp"
#include "cli/input_lines.hpp"
#include "cli/line_mode.hpp"
#include "cli/prompt_interrupts.hpp"

#ifdef VANDRELCALC_HAVE_LIBEDIT
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>
#include <editline/readline.h>

#include "cli/history_file.hpp"
#include "cli/terminal_characters.hpp"
#endif

namespace vandrelcalc::cli {

StreamLineSource::StreamLineSource(std::istream& in, std::ostream& out, std::string_view prompt)
    : in_(in), out_(out), prompt_(prompt) {}

bool StreamLineSource::ReadLine(std::string& line) {
  out_ << prompt_ << std::flush;
  if (!std::getline(in_, line)) return false;
  if (WithoutLineEnd(line).size() != line.size()) line.pop_back();
  return true;
}

#ifdef VANDRELCALC_HAVE_LIBEDIT
namespace {

// libedit decodes what it reads in the LC_CTYPE locale: it needs a UTF-8 one to pass
// full-width and other non-ASCII input through intact.
void UseUtf8CharacterLocale() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
}

// libedit calls plain functions: the completer of the source that reads, and the matches
// it gave for the word that Tab completes.
LineSource::Completer active_completer;
std::vector<std::string> offered;

char* NextOffered(const char*, int state) {
  static std::size_t next = 0;
  if (state == 0) next = 0;
  if (next >= offered.size()) return nullptr;
  return ::strdup(offered[next++].c_str());  // libedit frees it
}

// The bytes of the first characters of a UTF-8 line: libedit counts characters.
std::size_t BytesOfCharacters(std::string_view line, int characters) {
  std::size_t at = 0;
  for (int seen = 0; at < line.size(); ++at) {
    const bool starts_character = (static_cast<unsigned char>(line[at]) & 0xC0) != 0x80;
    if (starts_character && seen++ == characters) break;
  }
  return at;
}

char** AttemptCompletion(const char* text, int start, int) {
  rl_attempted_completion_over = 1;  // nothing else: no file names
  if (!active_completer) return nullptr;
  const std::string_view line{rl_line_buffer != nullptr ? rl_line_buffer : ""};
  offered = active_completer(line.substr(0, BytesOfCharacters(line, start)), text);
  if (offered.empty()) return nullptr;
  // A command is followed by its argument; a name by whatever comes next.
  rl_completion_append_character = text[0] == ':' ? ' ' : '\0';
  return rl_completion_matches(text, NextOffered);
}

// Words end at spaces and operators; ":" belongs to the command it starts, and "'" starts
// a comment.
constexpr const char* WORD_BREAKS = " \t\n+-*/\\%^=<>,()&|!~'";

class EditLineSource : public LineSource {
 public:
  EditLineSource(std::string_view prompt, std::optional<std::string> history)
      : prompt_(prompt), history_(std::move(history)) {
    UseUtf8CharacterLocale();
    rl_getc_function = ReadTerminalCharacter;  // libedit would drop bytes that are not UTF-8
    rl_catch_signals = 0;  // the host's own handlers stay (see ending_signals.hpp)
    // Results piped on (vandrelcalc | tee log): the prompt and the echo go to the terminal
    // on standard error, as shells do, and standard output holds the results alone.
    if (::isatty(STDOUT_FILENO) != 1 && ::isatty(STDERR_FILENO) == 1) rl_outstream = stderr;
    rl_attempted_completion_function = AttemptCompletion;
    rl_basic_word_break_characters = WORD_BREAKS;
    rl_completer_word_break_characters = const_cast<char*>(WORD_BREAKS);
    using_history();
    stifle_history(HISTORY_LINES);
    if (history_) static_cast<void>(read_history(history_->c_str()));  // none yet: a first run
  }
  ~EditLineSource() override {
    SaveHistory();
    clear_history();
    active_completer = nullptr;
  }
  EditLineSource(const EditLineSource&) = delete;
  EditLineSource& operator=(const EditLineSource&) = delete;

  bool ReadLine(std::string& line) override {
    if (EndingSignal() != 0) return false;
    // Ctrl-C during the evaluation before: the keys typed ahead meanwhile go with it.
    if (TakePromptInterrupt()) ::tcflush(STDIN_FILENO, TCIFLUSH);
    char* read = readline(prompt_.c_str());
    if (read == nullptr) return false;
    line.assign(read);
    std::free(read);
    if (EndingSignal() != 0) return false;  // a line cut short by the signal is not evaluated
    if (TakeAbandonedLine()) {
      line.clear();  // asks for nothing, and is no history
      return true;
    }
    if (!line.empty()) add_history(line.c_str());  // raw bytes as their stand-ins
    RestoreRawBytes(line);
    return true;
  }

  void SetCompleter(Completer completer) override { active_completer = std::move(completer); }

 private:
  void SaveHistory() const {
    if (!history_) return;
    if (!PrepareHistoryFile(*history_) || write_history(history_->c_str()) != 0) {
      std::cerr << "vandrelcalc: the history could not be saved in " << *history_ << '\n';
    }
  }

  std::string prompt_;
  std::optional<std::string> history_;
};

}  // namespace

std::unique_ptr<LineSource> MakeTerminalLineSource(std::string_view prompt,
                                                   std::optional<std::string> history) {
  CatchEndingSignals();  // the prompt ends as at :quit, its history saved
  CatchPromptInterrupts();
  return std::make_unique<EditLineSource>(prompt, std::move(history));
}
#else
namespace {

// Plain input in the terminal's own line mode, which drops the line typed so far at
// Ctrl-C; the source then shows a fresh prompt.
class PlainTerminalLineSource : public LineSource {
 public:
  explicit PlainTerminalLineSource(std::string_view prompt)
      : input_(STDIN_FILENO, true), prompt_(prompt) {}

  bool ReadLine(std::string& line) override {
    while (EndingSignal() == 0) {
      std::cout << prompt_ << std::flush;
      switch (input_.Next(line)) {
        case InputLines::Got::Line:
          if (WithoutLineEnd(line).size() != line.size()) line.pop_back();
          return EndingSignal() == 0;
        case InputLines::Got::TooLarge:
          line.clear();
          return true;
        case InputLines::Got::Interrupted:
          std::cout << '\n';
          break;
        case InputLines::Got::End:
        case InputLines::Got::Failed:
          return false;
      }
    }
    return false;
  }

 private:
  InputLines input_;
  std::string prompt_;
};

}  // namespace

std::unique_ptr<LineSource> MakeTerminalLineSource(std::string_view prompt,
                                                   std::optional<std::string>) {
  CatchEndingSignals();  // the prompt ends as at :quit
  CatchPromptInterrupts();
  return std::make_unique<PlainTerminalLineSource>(prompt);
}
#endif

}  // namespace vandrelcalc::cli
