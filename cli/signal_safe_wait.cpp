// Signal-safe wait: the notes of the handlers read with their signals blocked, ppoll(2)
// letting the signals in while it waits.
#include "cli/signal_safe_wait.hpp"

#include <poll.h>
#include <signal.h>

#include <cerrno>

#include "cli/ending_signals.hpp"
#include "cli/prompt_interrupts.hpp"

namespace vandrelcalc::cli {

Readiness WaitUntilReady(int fd, short events, bool prompt_interrupts) {
  const sigset_t noted = EndingSignalSet();
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &noted, &previous);
  Readiness readiness = Readiness::Ready;
  while (true) {
    if (EndingSignal() != 0) {
      readiness = Readiness::Ending;
      break;
    }
    if (prompt_interrupts && TakePromptInterrupt()) {
      readiness = Readiness::Interrupted;
      break;
    }
    pollfd watched{fd, events, 0};
    const int ready = ::ppoll(&watched, 1, nullptr, &previous);
    if (ready > 0 || (ready < 0 && errno != EINTR)) break;  // the call itself tells what it is
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return readiness;
}

}  // namespace vandrelcalc::cli
