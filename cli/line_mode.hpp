// Line mode and argument mode: each text is an expression, one result line each.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "cli/console.hpp"
#include "cli/calculator.hpp"
#include "cli/input_lines.hpp"

namespace vandrelcalc::cli {

// Where a text came from, for the notes: "line 3", "argument 2", or nothing at the prompt.
struct TextOrigin {
  std::string_view unit;  // empty: no origin is named
  std::size_t number = 0;
};

// Evaluates text and writes its error box (if one was shown) or the explanation of its
// first error (when the console shows them), or both as one block led by the box's
// caption, and then its result line. A number result becomes ans while the calculator
// offers it.
// A text that is not UTF-8, or a call that fails, gets a note and the result line "Error".
// result holds the result text; passing the same buffer each time spares an allocation.
// Returns whether the evaluation reported an error, failed or could not be made.
bool EvaluateAndReport(Calculator& calc, std::string_view text, TextOrigin origin, Console& console,
                       std::string& result);

// Exit status 1 when any evaluation reported an error (see EvaluateAndReport), else 0; 2
// at once when standard output cannot be written.
int RunArgumentMode(std::span<const std::string_view> expressions, Calculator& calc,
                    Console& console);
// The same for each line of in; a line too large to hold in memory is such an error. A
// read error ends the run with exit status 2, the lines before it answered.
int RunLineMode(InputLines& in, Calculator& calc, Console& console);

// The note for a read error of standard input (an errno), without the program name.
std::string ReadFailureNote(int error);

// A line without the CR of a CR LF line end.
std::string_view WithoutLineEnd(std::string_view line);

}  // namespace vandrelcalc::cli
