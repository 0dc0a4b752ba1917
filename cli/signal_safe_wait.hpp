// Waiting for a descriptor without missing a signal that should end the wait.
//
// A handler that only notes its signal leaves a gap: a signal that comes after the note
// was last looked at but before read(2) blocks is seen only once input arrives, which at
// a prompt or from an idle pipe may be never. The wait closes the gap: it looks at the
// notes with the signals blocked and lets them in only inside ppoll(2).
#pragma once

namespace vandrelcalc::cli {

enum class Readiness {
  Ready,        // the descriptor is ready (or in error, which the read or write tells)
  Ending,       // an ending signal has come (see ending_signals.hpp)
  Interrupted,  // Ctrl-C at the prompt, when asked for (see prompt_interrupts.hpp)
};

// Waits until fd is ready for events (POLLIN or POLLOUT).
Readiness WaitUntilReady(int fd, short events, bool prompt_interrupts);

}  // namespace vandrelcalc::cli
