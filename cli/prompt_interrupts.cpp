// Prompt interrupts: one flag, set by the handler, taken by the line sources.
#include "cli/prompt_interrupts.hpp"

#include <signal.h>

#include <csignal>

namespace vandrelcalc::cli {
namespace {

volatile std::sig_atomic_t interrupted = 0;
constinit CancelFlag cancel;  // ready before any handler runs

extern "C" void NoteInterrupt(int) {
  interrupted = 1;
  cancel.Cancel();  // lock-free, so safe here
}

}  // namespace

void CatchPromptInterrupts() {
  struct sigaction previous {};
  if (::sigaction(SIGINT, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = NoteInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ::sigaction(SIGINT, &action, nullptr);
}

CancelFlag& PromptCancelFlag() noexcept { return cancel; }

bool TakePromptInterrupt() {
  if (interrupted == 0) return false;
  interrupted = 0;
  return true;
}

}  // namespace vandrelcalc::cli
