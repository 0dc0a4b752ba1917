// The prompt's history file: the lines typed at the prompt, kept from one run to the next.
#pragma once

#include <optional>
#include <string>

namespace vandrelcalc::cli {

// The lines kept: the last ones typed, older ones dropped.
inline constexpr int HISTORY_LINES = 1000;

// Where the history is kept: $XDG_STATE_HOME/vandrelcalc/history, else
// ~/.local/state/vandrelcalc/history. nullopt when it is turned off (wanted false, or
// VANDRELCALC_HISTORY=off) or no such place can be named (neither variable set to an
// absolute path).
std::optional<std::string> HistoryFilePath(bool wanted);

// Makes the directories above path that are missing (private to the user, as the lines
// typed may be) and a missing file (likewise); false when that cannot be done.
bool PrepareHistoryFile(const std::string& path);

}  // namespace vandrelcalc::cli
