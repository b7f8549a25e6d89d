/*
 * Works out whether a directory read earlier may still stand for the directory as it is now.
 * StateOf condenses a stat result into the fields that operator== compares. By themselves, equal
 * states prove this only where KeepsDirectoryTimes accepts the file system and SettledBefore found
 * both times old at the read.
 */
#include "directory_state.h"

#include <linux/magic.h>
#include <sys/vfs.h>

namespace quavermill {

namespace {

bool SettledStamp(const timespec& stamp, const timespec& now) {
  constexpr long long kNanoseconds = 1'000'000'000, kTicks = 100'000'000;
  long long age = (static_cast<long long>(now.tv_sec) - stamp.tv_sec) * kNanoseconds +
                  (now.tv_nsec - stamp.tv_nsec);
  // A zero nanosecond part is taken for a whole-second stamp and needs over two seconds. Stamp
  // 10.95 s, now 11.02 s: 1,000,000,000 - 930,000,000 = 70,000,000, not above kTicks, so not
  // settled.
  return age > (stamp.tv_nsec == 0 ? 2 * kNanoseconds : kTicks);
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

bool SettledBefore(const struct stat& directory, const timespec& now) {
  return SettledStamp(directory.st_mtim, now) && SettledStamp(directory.st_ctim, now);
}

}  // namespace quavermill
