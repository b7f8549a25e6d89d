#pragma once

#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <string>

namespace quavermill {

// What the handler of an interrupting signal removes: the hidden unfinished part of a file being
// written, and the empty entry that holds the destination's name for it where one must. A handler
// may touch nothing but plain memory, so these are the program's one global state of files, set
// and cleared around each moment that a signal would otherwise leave an entry behind.
struct UnfinishedEntry {
  char path[PATH_MAX];
  volatile std::sig_atomic_t noted = 0;

  void Note(const std::string& entry) {
    noted = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::strncpy(path, entry.c_str(), sizeof path - 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    noted = 1;
  }
  void Forget() { noted = 0; }
  void RemoveIfNoted() {
    if (noted) ::unlink(path);
  }
};
extern UnfinishedEntry g_unfinishedPart;
extern UnfinishedEntry g_claimedName;

// Interrupting signals (SIGINT, SIGTERM, SIGHUP, SIGPIPE) first remove a hidden unfinished file,
// then end the program as they would have (those the program was started with ignored stay so);
// SIGXFSZ is ignored, so that a file-size limit is a failed write of that one file.
void InstallInterruptCleanup();

}  // namespace quavermill
