// The prompt: a line starting with ":" is a command, any other non-empty line an expression.
#include "cli/repl.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "cli/completion.hpp"
#include "cli/exit_status.hpp"
#include "cli/failed_call.hpp"
#include "cli/line_mode.hpp"
#include "cli/new_variables.hpp"
#include "cli/options.hpp"
#include "cli/prompt_interrupts.hpp"
#include "vandrelcalc/diagnostic.hpp"
#include "vandrelcalc/formula_set.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::cli {
namespace {

// A value here is reached through an entry in COMMAND_NAMES and acted on in the switch of
// RunCommand. One that accepts text after its name must also be listed in takes_argument there, or
// RunCommand refuses the text before the switch is reached.
enum class Command { Vars, Get, Clear, Extras, Strict, Ans, About, Help, Quit, Def, Defs };

struct CommandName {
  std::string_view name;
  Command command;
};

// Names carry their colon and are matched exactly. Two entries may share a command, as :quit and
// :q do. Tab completion is built from this table too, so an entry added here is offered without a
// second list.
constexpr std::array COMMAND_NAMES = {
    CommandName{":vars", Command::Vars},   CommandName{":get", Command::Get},
    CommandName{":clear", Command::Clear}, CommandName{":extras", Command::Extras},
    CommandName{":strict", Command::Strict}, CommandName{":ans", Command::Ans},
    CommandName{":about", Command::About}, CommandName{":help", Command::Help},
    CommandName{":quit", Command::Quit},   CommandName{":q", Command::Quit},
    CommandName{":def", Command::Def},     CommandName{":defs", Command::Defs},
};

// Words a person may type for a command: to the language they are variable names, and
// they are evaluated as such, but the prompt says which command was perhaps meant.
struct CommandWord {
  std::string_view word;
  std::string_view hint;  // what the command does, led by its name
};

// Words without the colon, matched against the whole trimmed line in any case. The line is still
// evaluated; the hint is added after its result.
constexpr std::array COMMAND_WORDS = {
    CommandWord{"quit", ":quit leaves"},
    CommandWord{"exit", ":quit leaves"},
    CommandWord{"help", ":help lists the commands"},
    CommandWord{"clear", ":clear removes every variable"},
};

constexpr char COMMAND_MARK = ':';
constexpr std::string_view SPACES = " \t";

constexpr std::string_view PROMPT_HELP =
    R"(Type an expression to evaluate it; variables stay until :clear.
  :vars        the variables and their values
  :get NAME    the value of one variable
  :clear       remove every variable
  :extras on   define the extra functions floor, ceil, round, trunc, asin, acos,
               atan, atan2, sinh, cosh, tanh, log10, log2, cbrt, hypot and pow
  :extras off  remove them
  :strict on   strict names: a variable read before anything assigned it is
               error 4, not a new variable worth 0
  :strict off  new variables as they are read again
  :ans on|off  offer ans, the last result (0 before the first), or not
  :def NAME = FORMULA   define a named formula, recalculated when what it reads
               changes; :def NAME = alone removes it
  :defs        the named formulas and their values
  :about       the about box
  :help        this text
  :quit, :q    leave (end of input leaves too)
)";

// The result is a view into text, so it lives no longer than the caller's string. Only spaces and
// tabs are cut: "  :get x " becomes ":get x". Text of nothing else gives an empty view, and past
// that check the search from the end must find a character.
std::string_view TrimSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(SPACES);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(SPACES);
  return text.substr(first, last - first + 1);
}

// Names ignore case in the language, and so does this.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  // std::tolower is defined only for EOF and values an unsigned char can hold, and a UTF-8 byte
  // above 127 may be negative as a plain char, hence the casts.
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// The whole text must be the word: "QUIT" matches, "quit+1" does not. The pointer is into the
// constant table, so it stays valid.
const CommandWord* FindCommandWord(std::string_view text) {
  for (const CommandWord& entry : COMMAND_WORDS) {
    if (EqualIgnoringCase(entry.word, text)) return &entry;
  }
  return nullptr;
}

// Case counts here, unlike in FindCommandWord, and prefixes are not accepted: ":Quit" and ":qui"
// both give nullptr.
const CommandName* FindCommand(std::string_view word) {
  for (const CommandName& entry : COMMAND_NAMES) {
    if (entry.name == word) return &entry;
  }
  return nullptr;
}

void ShowVariable(Calculator& calc, std::string_view name, Console& console) {
  if (name.empty()) {
    console.Note("usage: :get NAME");
    return;
  }
  // Checked before the name is looked up or echoed in a note; the offset counts bytes from the
  // start of the trimmed name.
  if (const auto offset = FindInvalidUtf8(name)) {
    console.Note("vandrelcalc: invalid UTF-8 at byte " + std::to_string(*offset) + " of the name");
    return;
  }
  const std::string value = calc.GetVariableValue(name);
  // An empty value is read as "no such variable".
  if (value.empty()) {
    console.Note("no variable " + std::string{name});
  } else {
    console.Result(value);
  }
}

void ShowListing(Calculator& calc, Console& console) {
  const std::string listing = calc.CurrentVarsList();
  console.Text(listing.empty() ? std::string{"(no variables listed)\n"} : ToTerminalLines(listing));
}

void SwitchAnswer(Calculator& calc, std::string_view argument, Console& console) {
  // Anything but the exact words, an empty argument included, gets the usage line, which also
  // tells the present state.
  const bool on = argument == "on";
  if (!on && argument != "off") {
    console.Note(std::string{"usage: :ans on|off (ans is "} +
                 (calc.AnswerOffered() ? "on" : "off") + ")");
    return;
  }
  // Switching on is refused while a variable named ans exists, since the name would then mean two
  // things. The check applies only when ans is off so far; a repeated ":ans on" passes.
  if (on && !calc.AnswerOffered() && calc.VariableNumber("ans")) {
    console.Note("ans is a variable here; :clear removes it");
    return;
  }
  calc.OfferAnswer(on);
}

void ShowAbout(Calculator& calc, Console& console) { console.Box(calc.About()); }

// A formula's value as a result line, with what made it fail.
void ShowFormulaValue(const FormulaSet::Value& value, Console& console) {
  // The value goes out as a result even for a failed formula, and the reason follows as a note. A
  // failure that came through another formula is told by that name alone, ahead of any diagnostic.
  console.Result(value.result);
  if (!value.failed_through.empty()) {
    console.Note("failed through " + value.failed_through);
  } else if (!value.diagnostic.empty()) {
    // Only the first diagnostic is told, as "error NUMBER: message", with "; hint" added when
    // there is one.
    const DiagnosticError& first = value.diagnostic.first();
    std::string note = "error " + std::to_string(first.number) + ": " +
                       Utf16ToUtf8(ErrorMessage(first.number, MessageLanguage::English));
    if (!first.hint.empty()) note += "; " + Utf16ToUtf8(first.hint);
    console.Note(note);
  }
}

// ":def NAME = FORMULA" defines, ":def NAME =" removes.
void DefineFormula(Calculator& calc, std::string_view argument, Console& console) {
  // The first '=' splits the argument, so later ones belong to the formula: "a = b = 2" defines a
  // as "b = 2".
  const std::size_t equals = argument.find('=');
  const std::string_view name = TrimSpaces(argument.substr(0, equals));
  if (equals == std::string_view::npos || name.empty()) {
    console.Note("usage: :def NAME = FORMULA");
    return;
  }
  // Must stay below the check for a missing '=': npos + 1 wraps to 0, and the whole argument would
  // be taken as the formula.
  const std::string_view text = TrimSpaces(argument.substr(equals + 1));
  FormulaSet& formulas = calc.Formulas();
  if (text.empty()) {
    if (!formulas.Undefine(name)) console.Note("no formula " + std::string{name});
    return;
  }
  formulas.Define(name, text);
  // The dereference relies on Define having left an entry under this name. If Define fails
  // instead, this line is skipped and RunCommand reports the failure.
  ShowFormulaValue(*formulas.ValueOf(name), console);
}

void ShowFormulas(Calculator& calc, Console& console) {
  FormulaSet& formulas = calc.Formulas();
  const std::vector<FormulaSet::Definition> definitions = formulas.Definitions();
  if (definitions.empty()) {
    console.Text("(no formulas defined)\n");
    return;
  }
  for (const FormulaSet::Definition& definition : definitions) {
    const FormulaSet::Value value = *formulas.ValueOf(definition.name);
    // A tab sets the value apart from the definition: "a = 1+2", a tab, then "3".
    console.Text(definition.name + " = " + definition.text + "\t" + value.result + "\n");
  }
}

// ":extras on" and ":extras off"; alone, it tells which holds.
void SwitchExtras(Calculator& calc, std::string_view argument, Console& console) {
  if (argument == "on" || argument == "off") {
    calc.SetExtraFunctions(argument == "on");
  } else if (argument.empty()) {
    console.Note(std::string{"the extra functions are "} + (calc.ExtraFunctions() ? "on" : "off") +
                 "; :extras on|off switches them");
  } else {
    console.Note("usage: :extras on|off");
  }
}

// ":strict on" and ":strict off"; alone, it tells which holds.
void SwitchStrict(Calculator& calc, std::string_view argument, Console& console) {
  if (argument == "on" || argument == "off") {
    calc.SetStrictNames(argument == "on");
  } else if (argument.empty()) {
    console.Note(std::string{"strict names are "} + (calc.StrictNames() ? "on" : "off") +
                 "; :strict on|off switches them");
  } else {
    console.Note("usage: :strict on|off");
  }
}

// After an evaluation without strict names: one note for each variable it created by
// reading it, which reads as 0 (most often a misspelt name).
void NoteNewVariables(Calculator& calc, std::size_t known, Console& console) {
  // known is the number of variables before the evaluation, and names beyond that position are
  // taken as new, which relies on the list growing at its end. With known 2 and the names a, b,
  // raduis, only raduis is looked at.
  const std::vector<std::string> names = calc.VariableNames();
  // Also keeps begin() + known within the vector when the list is no longer than before.
  if (names.size() <= known) return;
  const std::span<const std::string> created{names.begin() + static_cast<std::ptrdiff_t>(known),
                                             names.end()};
  // The expression just evaluated narrows the new names to those it read; one it created by
  // assigning gets no note. created views into names, which must outlive this loop.
  for (const std::string& name : CreatedByReading(calc.Exp(), created)) {
    console.Note(name + " is a new variable (0)");
  }
}

// After a recalculation Ctrl-C stopped (a :def tells it as its failed call): the formulas
// left stale read as Error until an input changes again.
void NoteStaleFormulas(Calculator& calc, Console& console) {
  if (!calc.HasFormulas()) return;
  const std::size_t stale = calc.Formulas().Stale().size();
  if (stale == 0) return;
  // One stale formula gives "1 formula is stale", three give "3 formulas are stale".
  console.Note("recalculation stopped: " + std::to_string(stale) + " formula" +
               (stale == 1 ? " is" : "s are") + " stale (Error) until an input changes");
}

// Runs one command line; returns false for :quit.
bool RunCommand(std::string_view line, Calculator& calc, Console& console) {
  // Without a space the search gives npos, and substr(npos) would throw; the minimum turns it into
  // the line's length. ":vars" gives word_end 5 and an empty argument. The line comes trimmed, so
  // the word starts at 0.
  const std::size_t word_end = std::min(line.find_first_of(SPACES), line.size());
  const std::string_view word = line.substr(0, word_end);
  const std::string_view argument = TrimSpaces(line.substr(word_end));
  const CommandName* entry = FindCommand(word);
  if (entry == nullptr) {
    console.Note("unknown command " + std::string{word} + "; :help lists the commands");
    return true;
  }
  const bool takes_argument = entry->command == Command::Get ||
                              entry->command == Command::Extras ||
                              entry->command == Command::Strict ||
                              entry->command == Command::Ans ||
                              entry->command == Command::Def;
  // Only surplus text is refused here. A missing argument is left to the command's own function,
  // which answers with its usage or its present state.
  if (!takes_argument && !argument.empty()) {
    console.Note(std::string{word} + " takes no argument");
    return true;
  }
  // Set inside the lambda because a return there would leave only the lambda. It stays true when a
  // command fails, so a failure never ends the prompt.
  bool go_on = true;
  const auto failure = CatchFailure([&] {
    switch (entry->command) {
      case Command::Vars:
        ShowListing(calc, console);
        break;
      case Command::Get:
        ShowVariable(calc, argument, console);
        break;
      case Command::Clear:
        calc.ClearVarList();
        break;
      case Command::Extras:
        SwitchExtras(calc, argument, console);
        break;
      case Command::Strict:
        SwitchStrict(calc, argument, console);
        break;
      case Command::Ans:
        SwitchAnswer(calc, argument, console);
        break;
      case Command::About:
        ShowAbout(calc, console);
        break;
      case Command::Help:
        console.Text(PROMPT_HELP);
        break;
      case Command::Quit:
        go_on = false;
        break;
      case Command::Def:
        DefineFormula(calc, argument, console);
        break;
      case Command::Defs:
        ShowFormulas(calc, console);
        break;
    }
  });
  if (failure) {
    console.Note("vandrelcalc: " + FailedCallNote(*failure));
  }
  return go_on;
}

// Filled at compile time from COMMAND_NAMES, in the table's order.
constexpr auto COMMAND_WORDS_FOR_COMPLETION = [] {
  std::array<std::string_view, COMMAND_NAMES.size()> words{};
  for (std::size_t i = 0; i < COMMAND_NAMES.size(); ++i) words[i] = COMMAND_NAMES[i].name;
  return words;
}();

}  // namespace

std::vector<std::string> PromptCompletions(const Calculator& calc, std::string_view line_before,
                                           std::string_view word) {
  // Declared outside the lambda so that a failed call costs only the names not yet fetched: the
  // commands are still offered, and the variables too if only HostNames failed. The failure itself
  // is dropped, as a key press is no place for a note.
  std::vector<std::string> variables;
  std::vector<std::string> host_names;
  static_cast<void>(CatchFailure([&] {
    variables = calc.VariableNames();
    host_names = calc.HostNames();
  }));
  return Completions(line_before, word, COMMAND_WORDS_FOR_COMPLETION, variables, host_names);
}

int RunRepl(LineSource& lines, Calculator& calc, Console& console, bool note_new_variables) {
  // The completer holds calc by reference and stays with lines, so calc must outlive any
  // completion that lines asks for.
  lines.SetCompleter([&calc](std::string_view line_before, std::string_view word) {
    return PromptCompletions(calc, line_before, word);
  });
  console.Text(VersionText() + ": type an expression, :help for the commands, :quit to leave\n");
  // Ctrl-C while a line runs stops the recalculation of the named formulas it causes.
  CancelFlag& interrupt = PromptCancelFlag();
  // The calculator keeps a pointer; the flag has static storage, so it remains valid after this
  // function returns.
  calc.SetFormulaCancelFlag(&interrupt);
  std::string line;
  std::string result;
  while (true) {
    console.Flush();  // what is answered so far reaches a pipe too (`| tee log`) before the wait
    if (!lines.ReadLine(line)) break;
    interrupt.Reset();  // a Ctrl-C while the line was typed is no stop of its work
    const std::string_view text = TrimSpaces(line);
    if (text.empty()) continue;  // Enter alone asks for nothing
    if (text.front() == COMMAND_MARK) {
      // :quit leaves without the newline printed at the end of input, since Enter has already
      // ended the line.
      if (!RunCommand(text, calc, console)) return EXIT_ALL_EVALUATED;
    } else {
      // A command word's hint says it is a variable already: one note is enough.
      const CommandWord* word = FindCommandWord(text);
      // With strict names on, reading an unassigned variable is an error and creates nothing to
      // note.
      const bool noting = note_new_variables && word == nullptr && !calc.StrictNames();
      std::size_t known = 0;
      if (noting) {
        // The count has to be taken before the evaluation, or the variables it creates would pass
        // as known.
        static_cast<void>(CatchFailure([&] { known = calc.VariableNames().size(); }));
      }
      EvaluateAndReport(calc, line, {}, console, result);
      if (noting) {
        static_cast<void>(CatchFailure([&] { NoteNewVariables(calc, known, console); }));
      }
      if (word != nullptr) {
        // Echoes the word as typed: "QUIT" gives ":quit leaves; QUIT is a variable here".
        console.Note(std::string{word->hint} + "; " + std::string{text} + " is a variable here");
      }
      // The flag was reset before this line's work, so being set now means that Ctrl-C came during
      // it.
      if (interrupt.Cancelled()) NoteStaleFormulas(calc, console);
    }
    // Once output cannot be written, further results would be lost, so the prompt ends with a
    // failure status instead of reading on.
    if (console.OutputFailed()) return EXIT_RUN_FAILED;
  }
  console.Text("\n");  // the end of input came at the prompt: leave the line to the shell
  return EXIT_ALL_EVALUATED;
}

}  // namespace vandrelcalc::cli
