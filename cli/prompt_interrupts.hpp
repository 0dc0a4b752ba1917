// Ctrl-C at the prompt: SIGINT abandons the line being typed and the prompt goes on with
// the same instance. One that comes while an evaluation runs takes effect after it: what
// was typed ahead meanwhile is dropped, and the next prompt starts empty.
#pragma once

#include "vandrelcalc/stop.hpp"

namespace vandrelcalc::cli {

// Installs the handler (without SA_RESTART, so that a read waiting for a key returns
// EINTR); SIGINT stays ignored when it was ignored at the start.
void CatchPromptInterrupts();

// Whether SIGINT has come since the last call.
bool TakePromptInterrupt();

// Set by the handler as well: the work of a line (a recalculation of the named formulas)
// reads it to stop at Ctrl-C; the prompt resets it before each line.
CancelFlag& PromptCancelFlag() noexcept;

}  // namespace vandrelcalc::cli
