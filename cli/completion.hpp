// What Tab offers at the prompt: the ":" commands for the first word of a line, variable
// names after ":get", and elsewhere the function names (aliases too), the host's functions
// and constants and the variables of the instance.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vandrelcalc::cli {

// The function names of the language, aliases included, in alphabetical order.
std::span<const std::string_view> FunctionNames();

// The words that complete word, the one being typed at the end of line_before (the text
// of the line up to it), in order and without repeats. Names match ignoring case, as the
// language reads them. host_names are the host's functions and constants.
std::vector<std::string> Completions(std::string_view line_before, std::string_view word,
                                     std::span<const std::string_view> commands,
                                     std::span<const std::string> variables,
                                     std::span<const std::string> host_names = {});

}  // namespace vandrelcalc::cli
