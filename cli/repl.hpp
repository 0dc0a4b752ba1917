// The interactive prompt: expressions and the colon commands, one instance throughout.
#pragma once

#include "cli/console.hpp"
#include "cli/line_source.hpp"
#include "cli/calculator.hpp"

namespace vandrelcalc::cli {

inline constexpr std::string_view PROMPT = "> ";

// Runs until :quit or the end of input; the exit status is 0, or 2 when standard output
// cannot be written (the prompt stops at once then).
int RunRepl(LineSource& lines, Calculator& calc, Console& console);

}  // namespace vandrelcalc::cli
