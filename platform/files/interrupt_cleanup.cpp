#include "interrupt_cleanup.h"

#include <signal.h>

#include <csignal>
#include <thread>

namespace quavermill {

namespace {

// Zeros from the start, with nothing run to set them: set at run time, the table's 2 MiB would be
// written through at every start of the program.
constinit ThreadsUnfinishedEntries g_unfinishedEntries[kUnfinishedEntrySlots];

ThreadsUnfinishedEntries& TakeSlot() {
  for (;;) {
    for (ThreadsUnfinishedEntries& slot : g_unfinishedEntries) {
      if (!slot.taken.exchange(true)) return slot;
    }
    // More threads than slots: the next to end gives its slot to this one.
    std::this_thread::yield();
  }
}

// A slot is given back with nothing noted in it: a thread notes an entry only while it writes.
struct HeldSlot {
  ThreadsUnfinishedEntries& slot = TakeSlot();
  ~HeldSlot() { slot.taken.store(false); }
};

void RemoveUnfinishedAndEnd(int signal) {
  for (ThreadsUnfinishedEntries& slot : g_unfinishedEntries) {
    slot.part.RemoveIfNoted();
    slot.claimedName.RemoveIfNoted();
  }
  std::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

ThreadsUnfinishedEntries& ThisThreadsUnfinishedEntries() {
  thread_local HeldSlot held;
  return held.slot;
}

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
