#include "interrupt_cleanup.h"

#include <signal.h>

namespace quavermill {

UnfinishedEntry g_unfinishedPart;
UnfinishedEntry g_claimedName;

namespace {

void RemoveUnfinishedAndEnd(int signal) {
  g_unfinishedPart.RemoveIfNoted();
  g_claimedName.RemoveIfNoted();
  std::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

void InstallInterruptCleanup() {
  struct sigaction action {};
  action.sa_handler = &RemoveUnfinishedAndEnd;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&action.sa_mask, signal);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    // A signal the program was started with ignored (as in a background job) stays ignored.
    struct sigaction inherited {};
    ::sigaction(signal, nullptr, &inherited);
    if (inherited.sa_handler != SIG_IGN) ::sigaction(signal, &action, nullptr);
  }
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace quavermill
