#pragma once

#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string>

namespace quavermill {

// What the handler of an interrupting signal removes: the hidden unfinished part of a file being
// written, and the empty entry that holds the destination's name for it where one must. A handler
// may touch nothing but plain memory, so these are the program's one global state of files, set
// and cleared around each moment that a signal would otherwise leave an entry behind.
struct UnfinishedEntry {
  char path[PATH_MAX] = {};
  // Lock-free, so that a handler may read it; it orders the path's bytes for a handler that runs
  // on another thread than the writer's.
  std::atomic<int> noted = 0;

  void Note(const std::string& entry) {
    noted.store(0);
    std::strncpy(path, entry.c_str(), sizeof path - 1);
    noted.store(1);
  }
  void Forget() { noted.store(0); }
  void RemoveIfNoted() {
    if (noted.load()) ::unlink(path);
  }
};

// The entries of one thread that writes files. Every thread of a batch writes a file of its own,
// and a signal is taken on any one of them: each thread has a slot of its own, taken from a fixed
// table that the handler goes through without a lock or an allocation.
struct ThreadsUnfinishedEntries {
  UnfinishedEntry part;
  UnfinishedEntry claimedName;
  std::atomic<bool> taken = false;
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Enough for the most threads a batch writes on, and the one that decides for them.
inline constexpr std::size_t kUnfinishedEntrySlots = 258;

// The calling thread's slot, taken on its first call and given back when the thread ends.
ThreadsUnfinishedEntries& ThisThreadsUnfinishedEntries();

// Interrupting signals (SIGINT, SIGTERM, SIGHUP, SIGPIPE) first remove a hidden unfinished file,
// then end the program as they would have (those the program was started with ignored stay so);
// SIGXFSZ is ignored, so that a file-size limit is a failed write of that one file.
void InstallInterruptCleanup();

}  // namespace quavermill
