// The signals that end a run early (SIGTERM, SIGHUP, SIGPIPE, SIGINT), caught so that the
// run can save the --form file before it ends by them.
//
// The handler only notes the signal. It is installed without SA_RESTART, so a read or
// write it interrupts comes back with EINTR: the readers of input then see the end of
// input, the writer of output a failed write, and each front end stops at the next line.
// A signal that was ignored when the run started stays ignored (nohup, a shell's
// background job).
#pragma once

#include <signal.h>

namespace vandrelcalc::cli {

void CatchEndingSignals();

// The ending signals as a set; SIGINT, which the prompt takes for Ctrl-C, among them.
sigset_t EndingSignalSet();

// The ending signal caught, or 0 while none has come.
int EndingSignal();

// Ends the process by signal, as the signal would have ended it had it not been caught.
[[noreturn]] void EndBySignal(int signal);

}  // namespace vandrelcalc::cli
