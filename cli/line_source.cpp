// Line sources of the prompt: plain streams, or libedit's readline interface.
#include "cli/line_source.hpp"

#include <iostream>

#include "cli/ending_signals.hpp"
#include "cli/line_mode.hpp"
#include "cli/prompt_interrupts.hpp"

#ifdef VANDRELCALC_HAVE_LIBEDIT
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>
#include <editline/readline.h>

#include "cli/terminal_characters.hpp"
#endif

namespace vandrelcalc::cli {

StreamLineSource::StreamLineSource(std::istream& in, std::ostream& out, std::string_view prompt)
    : in_(in), out_(out), prompt_(prompt) {}

bool StreamLineSource::ReadLine(std::string& line) {
  if (EndingSignal() != 0) return false;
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

class EditLineSource : public LineSource {
 public:
  explicit EditLineSource(std::string_view prompt) : prompt_(prompt) {
    UseUtf8CharacterLocale();
    rl_getc_function = ReadTerminalCharacter;  // libedit would drop bytes that are not UTF-8
    rl_catch_signals = 0;  // the host's own handlers stay (see ending_signals.hpp)
    using_history();
  }
  ~EditLineSource() override { clear_history(); }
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
    if (TakeAbandonedLine()) {
      line.clear();  // asks for nothing, and is no history
      return true;
    }
    if (!line.empty()) add_history(line.c_str());  // raw bytes as their stand-ins
    RestoreRawBytes(line);
    return true;
  }

 private:
  std::string prompt_;
};

}  // namespace

std::unique_ptr<LineSource> MakeTerminalLineSource(std::string_view prompt) {
  CatchPromptInterrupts();
  return std::make_unique<EditLineSource>(prompt);
}
#else
// Plain input reads in the terminal's own line mode, where Ctrl-C already drops the line
// typed so far; the handler keeps the process and its variables.
std::unique_ptr<LineSource> MakeTerminalLineSource(std::string_view prompt) {
  CatchPromptInterrupts();
  return std::make_unique<StreamLineSource>(std::cin, std::cout, prompt);
}
#endif

}  // namespace vandrelcalc::cli
