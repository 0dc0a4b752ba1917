// Line mode and argument mode, and the evaluate-and-report step the prompt shares.
#include "cli/line_mode.hpp"

#include <string>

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
  }
  return any_error ? 1 : 0;
}

int RunLineMode(std::istream& in, Calculator& calc, Console& console) {
  bool any_error = false;
  std::string line;  // reused: getline keeps its capacity
  std::size_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    any_error |= EvaluateAndReport(calc, WithoutLineEnd(line), {"line", number}, console);
  }
  return any_error ? 1 : 0;
}

}  // namespace vandrelcalc::cli
