// Line mode and argument mode, and the evaluate-and-report step the prompt shares.
#include "cli/line_mode.hpp"

#include <cstring>
#include <string>

#include "cli/exit_status.hpp"
#include "cli/failed_call.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::cli {
namespace {

// Stands on stdout for a text that produced no result, so that output lines stay paired
// with input lines.
constexpr std::string_view NO_RESULT = "Error";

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

}  // namespace

std::string_view WithoutLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool EvaluateAndReport(Calculator& calc, std::string_view text, TextOrigin origin,
                       Console& console) {
  if (const auto offset = FindInvalidUtf8(text)) {
    console.Note(NotePrefix(origin) + "invalid UTF-8 at byte " + std::to_string(*offset) +
                 "; the text was not evaluated");
    console.Result(NO_RESULT);
    return true;
  }
  std::string result;
  const auto failure = CatchFailure([&] { result = calc.Evaluate(text); });
  if (const MessageBoxText* box = calc.LastErrorBox()) console.Box(*box);
  if (failure) {
    console.Note(NotePrefix(origin) + "failed call (" + std::string{failure->kind} +
                 "): " + failure->message);
    console.Result(NO_RESULT);
    return true;
  }
  console.Result(result);
  return calc.ErrorCaptured();
}

int RunArgumentMode(std::span<const std::string_view> expressions, Calculator& calc,
                    Console& console) {
  bool any_error = false;
  for (std::size_t i = 0; i < expressions.size(); ++i) {
    any_error |= EvaluateAndReport(calc, expressions[i], {"argument", i + 1}, console);
    if (console.OutputFailed()) return EXIT_RUN_FAILED;
  }
  return any_error ? EXIT_SOME_ERROR : EXIT_ALL_EVALUATED;
}

std::string ReadFailureNote(int error) {
  return std::string{"standard input could not be read: "} + std::strerror(error);
}

int RunLineMode(InputLines& in, Calculator& calc, Console& console) {
  bool any_error = false;
  std::string line;  // reused: keeps its capacity from line to line
  std::size_t number = 0;
  while (true) {
    const InputLines::Got got = in.Next(line);
    if (got == InputLines::Got::End) break;
    if (got == InputLines::Got::Failed) {
      console.Note("vandrelcalc: " + ReadFailureNote(in.error()));
      return EXIT_RUN_FAILED;
    }
    ++number;
    const TextOrigin origin{"line", number};
    if (got == InputLines::Got::TooLarge) {
      console.Note(NotePrefix(origin) + "the line is too large to hold in memory; it was not evaluated");
      console.Result(NO_RESULT);
      any_error = true;
      if (console.OutputFailed()) return EXIT_RUN_FAILED;
      continue;
    }
    any_error |= EvaluateAndReport(calc, WithoutLineEnd(line), origin, console);
    if (console.OutputFailed()) return EXIT_RUN_FAILED;
  }
  return any_error ? EXIT_SOME_ERROR : EXIT_ALL_EVALUATED;
}

}  // namespace vandrelcalc::cli
