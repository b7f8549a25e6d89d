#pragma once

#include <sys/stat.h>

#include <ctime>

namespace quavermill {

// What must stay the same for a directory's entries to be as they were read. Any entry made,
// removed or renamed sets both times.
struct DirectoryState {
  dev_t device;
  ino_t inode;
  timespec modified;
  timespec changed;
  off_t size;
  nlink_t links;

  bool operator==(const DirectoryState& other) const;
  bool SameDirectory(const DirectoryState& other) const {
    return device == other.device && inode == other.inode;
  }
};

DirectoryState StateOf(const struct stat& info);

// File systems known to set a directory's times on every change of its entries, from this
// machine's clock, and to give notice of every such change. Elsewhere (network and user-space file
// systems, FAT's two-second times, /proc) neither proves anything, and every use reads afresh.
bool KeepsDirectoryTimes(int directoryFd);

// Whether a directory with these times was already old at `now`: a change stamps it with the
// kernel's coarse clock, which lags the precise one by up to a tick (a few milliseconds), cut to
// the file system's grain: a nanosecond on most, a whole second on some (ext4 with small inodes).
// A directory stamped more recently than that before it was read could change again and keep the
// very same times.
bool SettledBefore(const struct stat& directory, const timespec& now);

}  // namespace quavermill
