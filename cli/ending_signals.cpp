// Ending signals: one flag, set by the handler, read by the front ends.
#include "cli/ending_signals.hpp"

#include <signal.h>

#include <array>
#include <csignal>
#include <cstdlib>

namespace vandrelcalc::cli {
namespace {

constexpr std::array ENDING_SIGNALS = {SIGTERM, SIGHUP, SIGPIPE, SIGINT};

volatile std::sig_atomic_t caught_signal = 0;

extern "C" void NoteEndingSignal(int signal) {
  if (caught_signal == 0) caught_signal = signal;
}

}  // namespace

void CatchEndingSignals() {
  for (const int signal : ENDING_SIGNALS) {
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = NoteEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read or write returns EINTR
    ::sigaction(signal, &action, nullptr);
  }
}

sigset_t EndingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : ENDING_SIGNALS) sigaddset(&set, signal);
  return set;
}

int EndingSignal() { return caught_signal; }

void EndBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t unblocked;
  sigemptyset(&unblocked);
  sigaddset(&unblocked, signal);
  ::sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
  ::raise(signal);
  std::_Exit(128 + signal);  // a signal whose default is not to end the process
}

}  // namespace vandrelcalc::cli
