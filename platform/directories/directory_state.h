#pragma once

#include <sys/stat.h>

#include <chrono>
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

// How old a directory's times must be, when it is read, for them to vouch for the read: 100 ms.
// A change stamps the directory with the kernel's coarse clock, which lags the precise one by up to
// a tick (1 to 10 ms, by the kernel's HZ): a directory stamped longer than a tick before it was
// read cannot change again and keep the very same times. The age is that tick with a wide margin.
inline constexpr std::chrono::nanoseconds kSettleAge = std::chrono::milliseconds(100);

// Whether a directory with these times was already `settleAge` old at `now`, each time cut to the
// file system's grain: a nanosecond on most, a whole second on some (ext4 with small inodes), where
// a stamp of a whole second must be two seconds old.
bool SettledBefore(const struct stat& directory, const timespec& now,
                   std::chrono::nanoseconds settleAge = kSettleAge);

}  // namespace quavermill
