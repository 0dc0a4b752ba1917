// The interactive prompt: expressions and the colon commands, one instance throughout.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/console.hpp"
#include "cli/line_source.hpp"
#include "cli/calculator.hpp"

namespace vandrelcalc::cli {

inline constexpr std::string_view PROMPT = "> ";

// What Tab offers for word at the end of line_before (see completion.hpp): the instance's
// names as they are at that moment.
std::vector<std::string> PromptCompletions(const Calculator& calc, std::string_view line_before,
                                           std::string_view word);

// Runs until :quit or the end of input; the exit status is 0, or 2 when standard output
// cannot be written (the prompt stops at once then). With `note_new_variables`, and strict
// names off, a variable that an evaluation created by reading it gets a note on standard
// error ("raduis is a new variable (0)").
int RunRepl(LineSource& lines, Calculator& calc, Console& console,
            bool note_new_variables = false);

}  // namespace vandrelcalc::cli
