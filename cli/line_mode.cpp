// Line mode and argument mode, and the evaluate-and-report step the prompt shares.
#include "cli/line_mode.hpp"

#include <cstring>
#include <optional>
#include <string>

#include "cli/ending_signals.hpp"
#include "cli/error_gloss.hpp"
#include "cli/exit_status.hpp"
#include "cli/failed_call.hpp"

namespace vandrelcalc::cli {
namespace {

// Stands on stdout for a text that produced no result, so that output lines stay paired
// with input lines.
constexpr std::string_view NO_RESULT = "Error";
constexpr std::string_view BLANKS = " \t";

// Empty, or spaces and TABs only: asks for nothing, as Enter alone at the prompt does.
bool IsBlank(std::string_view text) {
  return text.find_first_not_of(BLANKS) == std::string_view::npos;
}

// Blank texts answer an empty line and count as no error; the rest is evaluated.
bool AnswerText(Calculator& calc, std::string_view text, TextOrigin origin, Console& console,
                std::string& result) {
  if (IsBlank(text)) {
    console.Result({});
    return false;
  }
  return EvaluateAndReport(calc, text, origin, console, result);
}

std::string NotePrefix(TextOrigin origin) {
  std::string prefix = "vandrelcalc: ";
  if (!origin.unit.empty()) {
    prefix += origin.unit;
    prefix += ' ';
    prefix += std::to_string(origin.number);
    prefix += ": ";
  }
  return prefix;
}

// Whether the evaluation that answered `result` reported an error. Only such an evaluation
// answers "Error", or nothing for a blank text: any other answer needs no second call.
bool ReportedAnError(const Calculator& calc, std::string_view result) {
  return (result.empty() || result == "Error") && calc.ErrorCaptured();
}

}  // namespace

std::string_view WithoutLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool EvaluateAndReport(Calculator& calc, std::string_view text, TextOrigin origin, Console& console,
                       std::string& result) {
  // Plain flags set inside the call: an optional assigned there was read uninitialised in
  // optimised GCC 12 builds when the call threw (a failed call then read as bad UTF-8).
  bool malformed = false;
  std::size_t malformed_at = 0;
  const auto failure = CatchFailure([&] {
    const std::optional<std::size_t> at = calc.EvaluateInto(text, result);
    malformed = at.has_value();
    if (malformed) malformed_at = *at;
  });
  if (malformed) {
    console.Note(NotePrefix(origin) + "invalid UTF-8 at byte " + std::to_string(malformed_at) +
                 "; the text was not evaluated");
    console.Result(NO_RESULT);
    return true;
  }
  const MessageBoxText* box = calc.LastErrorBox();
  Diagnostic diagnostic;
  if (!failure && console.ErrorGloss() && ReportedAnError(calc, result)) {
    diagnostic = calc.LastDiagnostic();
  }
  if (!diagnostic.empty()) {
    const std::string gloss = FormatErrorGloss(diagnostic, text, console.GlossColumns());
    // The box's number and message are in the explanation: its caption leads, the rest
    // would say it twice.
    if (box != nullptr) {
      console.ErrorBlock(box->caption, gloss);
    } else {
      console.Note(gloss);
    }
  } else if (box != nullptr) {
    console.Box(*box);
  }
  if (failure) {
    console.Note(NotePrefix(origin) + FailedCallNote(*failure));
    console.Result(NO_RESULT);
    return true;
  }
  calc.KeepAnswer(result);
  console.Result(result);
  return ReportedAnError(calc, result);
}

int RunArgumentMode(std::span<const std::string_view> expressions, Calculator& calc,
                    Console& console) {
  bool any_error = false;
  std::string result;
  for (std::size_t i = 0; i < expressions.size() && EndingSignal() == 0; ++i) {
    any_error |= AnswerText(calc, expressions[i], {"argument", i + 1}, console, result);
    if (console.OutputFailed()) return EXIT_RUN_FAILED;
  }
  return any_error ? EXIT_SOME_ERROR : EXIT_ALL_EVALUATED;
}

std::string ReadFailureNote(int error) {
  return std::string{"standard input could not be read: "} + std::strerror(error);
}

int RunLineMode(InputLines& in, Calculator& calc, Console& console) {
  bool any_error = false;
  std::string result;  // reused: keeps its capacity from line to line
  std::size_t number = 0;
  bool cr_noted = false;  // the note on CR-only line ends is given once
  in.SetBeforeWaiting([&console] { console.Flush(); });
  while (true) {
    std::string_view line;
    const InputLines::Got got = in.NextView(line);
    if (got == InputLines::Got::End) break;
    if (got == InputLines::Got::Failed) {
      console.Note("vandrelcalc: " + ReadFailureNote(in.error()));
      return EXIT_RUN_FAILED;
    }
    ++number;
    const TextOrigin origin{"line", number};
    if (got == InputLines::Got::TooLarge) {
      console.Note(NotePrefix(origin) +
                   "the line is too large to hold in memory; it was not evaluated");
      console.Result(NO_RESULT);
      any_error = true;
      if (console.OutputFailed()) return EXIT_RUN_FAILED;
      continue;
    }
    const std::string_view text = WithoutLineEnd(line);
    if (!cr_noted && text.find('\r') != std::string_view::npos) {
      // A file from an old Mac reads as one long line: say why its results look wrong.
      console.Note(NotePrefix(origin) +
                   "a CR without LF; lines end at LF or CR LF, so CR-only line ends read as "
                   "one line");
      cr_noted = true;
    }
    any_error |= AnswerText(calc, text, origin, console, result);
    if (console.OutputFailed()) return EXIT_RUN_FAILED;
  }
  return any_error ? EXIT_SOME_ERROR : EXIT_ALL_EVALUATED;
}

}  // namespace vandrelcalc::cli
