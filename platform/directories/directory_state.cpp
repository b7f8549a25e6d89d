/*
 * Judges whether a directory's times can vouch for a read of it: StateOf takes the fields to
 * compare later, KeepsDirectoryTimes goes by the file system's type, and SettledBefore weighs the
 * age of both stamps.
 */
#include "directory_state.h"

#include <linux/magic.h>
#include <sys/vfs.h>

namespace quavermill {

namespace {

// A stamp of a whole second may have been cut to a file system's grain of a second.
bool SettledStamp(const timespec& stamp, const timespec& now, std::chrono::nanoseconds settleAge) {
  using std::chrono::nanoseconds, std::chrono::seconds;
  // The nanosecond part may be negative and the sum still holds: from 10.95 s to 12.05 s it is 2 s
  // - 0.9 s = 1.1 s.
  nanoseconds age = seconds(now.tv_sec - stamp.tv_sec) + nanoseconds(now.tv_nsec - stamp.tv_nsec);
  return age > (stamp.tv_nsec == 0 ? nanoseconds(seconds(2)) : settleAge);
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

bool DirectoryState::operator==(const DirectoryState& other) const {
  return SameDirectory(other) && SameTime(modified, other.modified) &&
         SameTime(changed, other.changed) && size == other.size && links == other.links;
}

DirectoryState StateOf(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_mtim, info.st_ctim, info.st_size, info.st_nlink};
}

bool KeepsDirectoryTimes(int directoryFd) {
  struct statfs info;
  // A failed call counts as an unknown file system, whose times prove nothing.
  if (::fstatfs(directoryFd, &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

bool SettledBefore(const struct stat& directory, const timespec& now,
                   std::chrono::nanoseconds settleAge) {
  // Both stamps must be old, since a change of mode, say, moves st_ctim alone.
  return SettledStamp(directory.st_mtim, now, settleAge) &&
         SettledStamp(directory.st_ctim, now, settleAge);
}

}  // namespace quavermill
