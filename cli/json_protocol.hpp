// The JSON Lines protocol: one request object per line, one answer object per line.
//
// Requests: eval, get, clear, set, state, new, load, save, resize, about (see
// HandleJsonLine). A line that is not a request answers {"bad_request":REASON} and leaves
// the instance untouched; a call that fails answers {"failed":KIND,...} and the instance
// goes on.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/calculator.hpp"

namespace vandrelcalc::cli {

// The answer to one request line, as one line of JSON without its line end; nullopt for
// a blank line, which is skipped. Never throws, whatever the line holds.
std::optional<std::string> HandleJsonLine(Calculator& calc, std::string_view line);

// Answers every line of in on out, flushing each answer at once. Returns 0.
int RunJsonMode(std::istream& in, std::ostream& out, Calculator& calc);

}  // namespace vandrelcalc::cli
