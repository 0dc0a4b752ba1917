// The JSON Lines protocol: one request object per line, one answer object per line.
//
// Requests: eval, get, clear, set, state, new, load, save, resize, about (see
// HandleJsonLine). An eval answer carries the variable listing unless the request says
// "vars": false. A line that is not a request answers {"bad_request":REASON} and leaves
// the instance untouched; a call that fails answers {"failed":KIND,...} and the instance
// goes on.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/calculator.hpp"
#include "cli/input_lines.hpp"

namespace vandrelcalc::cli {

// The answer to one request line, as one line of JSON without its line end; nullopt for
// a blank line, which is skipped. Never throws, whatever the line holds.
std::optional<std::string> HandleJsonLine(Calculator& calc, std::string_view line);

// Answers every line of in on out, flushing each answer at once; a line too large to hold
// in memory answers {"bad_request":"line too large"}. Returns 0; 2 after a read error,
// which gets a note on err, and at once when an answer cannot be written.
int RunJsonMode(InputLines& in, std::ostream& out, std::ostream& err, Calculator& calc);

}  // namespace vandrelcalc::cli
