/*
 * Reads an open directory into a vector of names and kinds, and supplies the tests for whether
 * such a read still holds. ReadEntries takes the kind from readdir where it can and asks
 * FollowedKindOf otherwise, noting those indices in `followed` so that the caller can look them up
 * again. StateOf, KeepsDirectoryTimes and SettledBefore judge the directory itself, not its
 * entries.
 */
#include "directory_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace {

// Room for the entries that a directory of this size in bytes may hold, so that a large one is not
// copied as it grows: each copy would touch fresh memory, which costs more than the copying.
// Room reserved and not used is never touched.
std::size_t EntriesRoomFor(off_t directoryBytes) {
  constexpr off_t kSmallestEntry = 16, kMostRoom = 1 << 20;
  // A size of 4096 bytes gives room for 256 entries; a reported size of 0 still gives 16, and a
  // huge one stops at 1,048,576.
  return static_cast<std::size_t>(
      std::clamp<off_t>(directoryBytes / kSmallestEntry, 16, kMostRoom));
}

bool SettledStamp(const timespec& stamp, const timespec& now) {
  constexpr long long kNanoseconds = 1'000'000'000, kTicks = 100'000'000;
  long long age = (static_cast<long long>(now.tv_sec) - stamp.tv_sec) * kNanoseconds +
                  (now.tv_nsec - stamp.tv_nsec);
  return age > (stamp.tv_nsec == 0 ? 2 * kNanoseconds : kTicks);
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

std::string Join(const std::string& directory, std::string_view name) {
  if (directory.empty() || directory.back() == '/') return directory + std::string(name);
  return directory + '/' + std::string(name);
}

bool EntryExists(const std::string& path) {
  struct stat info;
  // lstat does not follow links, so a link that leads nowhere still counts as an entry.
  return ::lstat(path.c_str(), &info) == 0;
}

EntryKind FollowedKindOf(int directoryFd, const char* name) {
  struct stat info;
  // Flags of 0 make fstatat follow links, so a dangling link fails here and becomes Other.
  if (::fstatat(directoryFd, name, &info, 0) != 0) return EntryKind::Other;
  if (S_ISREG(info.st_mode)) return EntryKind::RegularFile;
  if (S_ISDIR(info.st_mode)) return EntryKind::Directory;
  return EntryKind::Other;
}

// The duplicated descriptor shares its read position with directoryFd: reading starts wherever
// that one stands and moves it on, so a full list needs a descriptor not yet read from.
std::optional<std::vector<DirectoryEntry>> ReadEntries(int directoryFd,
                                                       const struct stat& directory,
                                                       std::vector<std::size_t>& followed) {
  // The directory stream takes its own descriptor, so that the caller's stays open.
  int own = ::dup(directoryFd);
  if (own < 0) return std::nullopt;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(own), &::closedir);
  // fdopendir takes over the descriptor only when it succeeds; after a failure it has to be closed
  // here.
  if (!dir) {
    ::close(own);
    return std::nullopt;
  }
  std::vector<DirectoryEntry> entries;
  entries.reserve(EntriesRoomFor(directory.st_size));
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    EntryKind kind = EntryKind::Other;
    if (entry->d_type == DT_REG) {
      kind = EntryKind::RegularFile;
    } else if (entry->d_type == DT_DIR) {
      kind = EntryKind::Directory;
    } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      kind = FollowedKindOf(directoryFd, entry->d_name);
      // Taken before the push_back below, the size is the index that this entry is about to get.
      followed.push_back(entries.size());
    }
    entries.push_back({std::string(name), kind});
  }
  return entries;
}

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

// Both times must be old, as the state compares both and a recent one could be stamped the same
// again.
bool SettledBefore(const struct stat& directory, const timespec& now) {
  return SettledStamp(directory.st_mtim, now) && SettledStamp(directory.st_ctim, now);
}
