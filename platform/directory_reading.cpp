#include "directory_reading.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "case_path.h"

namespace {

using Directory = std::unique_ptr<DIR, int (*)(DIR*)>;

EntryKind FollowedKindOf(int directoryFd, const char* name) {
  struct stat info;
  if (::fstatat(directoryFd, name, &info, 0) != 0) return EntryKind::Other;
  if (S_ISREG(info.st_mode)) return EntryKind::RegularFile;
  if (S_ISDIR(info.st_mode)) return EntryKind::Directory;
  return EntryKind::Other;
}

// Room for the entries that a directory of this size in bytes may hold, so that a large one is not
// copied as it grows: each copy would touch fresh memory, which costs more than the copying.
// Room reserved and not used is never touched.
std::size_t EntriesRoomFor(off_t directoryBytes) {
  constexpr off_t kSmallestEntry = 16, kMostRoom = 1 << 20;
  return static_cast<std::size_t>(
      std::clamp<off_t>(directoryBytes / kSmallestEntry, 16, kMostRoom));
}

// The type that readdir reports spares a stat for all but links and unknowns, whose indices go to
// `followed`.
std::vector<DirectoryEntry> ReadEntries(DIR* dir, off_t directoryBytes,
                                        std::vector<std::size_t>* followed) {
  std::vector<DirectoryEntry> entries;
  entries.reserve(EntriesRoomFor(directoryBytes));
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    EntryKind kind = EntryKind::Other;
    if (entry->d_type == DT_REG) {
      kind = EntryKind::RegularFile;
    } else if (entry->d_type == DT_DIR) {
      kind = EntryKind::Directory;
    } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      kind = FollowedKindOf(::dirfd(dir), entry->d_name);
      if (followed) followed->push_back(entries.size());
    }
    entries.push_back({std::string(name), kind});
  }
  return entries;
}

// What must stay the same for a directory's entries to be as they were read. Any entry made,
// removed or renamed sets both times.
struct DirectoryState {
  dev_t device;
  ino_t inode;
  timespec modified;
  timespec changed;
  off_t size;
  nlink_t links;

  bool operator==(const DirectoryState& other) const {
    auto same = [](const timespec& a, const timespec& b) {
      return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return device == other.device && inode == other.inode && same(modified, other.modified) &&
           same(changed, other.changed) && size == other.size && links == other.links;
  }
};

DirectoryState StateOf(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_mtim, info.st_ctim, info.st_size, info.st_nlink};
}

// File systems known to set a directory's times on every change of its entries, from this
// machine's clock. Elsewhere (network and user-space file systems, FAT's two-second times, /proc)
// the times prove nothing, and every listing reads afresh.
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

// A change stamps a directory with the kernel's coarse clock, which lags the precise one by up to a
// tick (a few milliseconds), cut to the file system's grain: a nanosecond on most, a whole second
// on some (ext4 with small inodes). A directory stamped more recently than that before it was read
// could change again and keep the very same times.
bool SettledBefore(const timespec& stamp, const timespec& now) {
  constexpr long long kNanoseconds = 1'000'000'000, kTicks = 100'000'000;
  long long age = (static_cast<long long>(now.tv_sec) - stamp.tv_sec) * kNanoseconds +
                  (now.tv_nsec - stamp.tv_nsec);
  return age > (stamp.tv_nsec == 0 ? 2 * kNanoseconds : kTicks);
}

struct LastRead {
  std::string path;
  DirectoryState state;
  std::shared_ptr<const std::vector<DirectoryEntry>> entries;
  std::vector<std::size_t> followed;
};

// The read kept, and the one read begun early, which whoever asks first waits for.
struct Kept {
  std::mutex mutex;
  std::optional<LastRead> lastRead;
  std::mutex earlyMutex;
  bool earlyStarted = false;
  std::thread early;

  ~Kept() { AwaitEarlyRead(); }

  void AwaitEarlyRead() {
    std::lock_guard lock(earlyMutex);
    if (early.joinable()) early.join();
  }
};

Kept& KeptReads() {
  static Kept kept;
  return kept;
}

// The remembered entries with every link followed again: a link's target can change without its
// directory changing.
std::shared_ptr<const std::vector<DirectoryEntry>> Refollowed(LastRead& last) {
  if (last.followed.empty()) return last.entries;
  int fd = ::open(last.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::shared_ptr<std::vector<DirectoryEntry>> changed;
  for (std::size_t index : last.followed) {
    const DirectoryEntry& entry = (*last.entries)[index];
    EntryKind kind = FollowedKindOf(fd, entry.name.c_str());
    if (kind == entry.kind) continue;
    if (!changed) changed = std::make_shared<std::vector<DirectoryEntry>>(*last.entries);
    (*changed)[index].kind = kind;
  }
  ::close(fd);
  if (changed) last.entries = std::move(changed);
  return last.entries;
}

// Called with the lock held.
std::shared_ptr<const std::vector<DirectoryEntry>> ReadAfresh(const std::string& path,
                                                              std::optional<LastRead>& kept) {
  kept.reset();
  timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  Directory dir(::fdopendir(fd), &::closedir);
  if (!dir) {
    ::close(fd);
    return nullptr;
  }
  // The state is taken before the entries, so that a change while they are read shows as one.
  struct stat info {};
  bool reusable = ::fstat(fd, &info) == 0 && KeepsDirectoryTimes(fd) &&
                  SettledBefore(info.st_mtim, now) && SettledBefore(info.st_ctim, now);
  LastRead read{path, StateOf(info), nullptr, {}};
  read.entries = std::make_shared<const std::vector<DirectoryEntry>>(
      ReadEntries(dir.get(), info.st_size, reusable ? &read.followed : nullptr));
  if (!reusable) return read.entries;
  kept = std::move(read);
  return kept->entries;
}

}  // namespace

std::optional<std::vector<DirectoryEntry>> ReadDirectory(const std::string& path) {
  Directory dir(::opendir(path.c_str()), &::closedir);
  if (!dir) return std::nullopt;
  struct stat info {};
  ::fstat(::dirfd(dir.get()), &info);
  return ReadEntries(dir.get(), info.st_size, nullptr);
}

std::shared_ptr<const std::vector<DirectoryEntry>> ReadDirectoryReusing(const std::string& path) {
  Kept& kept = KeptReads();
  kept.AwaitEarlyRead();
  std::lock_guard lock(kept.mutex);
  struct stat info {};
  if (kept.lastRead && kept.lastRead->path == path && ::stat(path.c_str(), &info) == 0 &&
      StateOf(info) == kept.lastRead->state) {
    if (auto entries = Refollowed(*kept.lastRead)) return entries;
  }
  return ReadAfresh(path, kept.lastRead);
}

void StartReadingDirectory(const std::string& path) {
  Kept& kept = KeptReads();
  std::lock_guard lock(kept.earlyMutex);
  if (kept.earlyStarted) return;
  kept.earlyStarted = true;
  // Short of memory or threads, the listing that wanted this read makes it itself.
  try {
    kept.early = std::thread([&kept, path] {
      std::lock_guard readLock(kept.mutex);
      try {
        ReadAfresh(path, kept.lastRead);
      } catch (...) {
      }
    });
  } catch (...) {
  }
}

void ForgetDirectoryReads() {
  Kept& kept = KeptReads();
  kept.AwaitEarlyRead();
  std::lock_guard lock(kept.mutex);
  kept.lastRead.reset();
}

std::optional<std::string> CurrentDirectory() {
  char buffer[PATH_MAX];
  if (!::getcwd(buffer, sizeof buffer)) return std::nullopt;
  return std::string(buffer);
}

bool ChangeDirectory(const std::string& path) {
  std::optional<std::string> resolved = ResolveExistingPath(path);
  return resolved && ::chdir(resolved->c_str()) == 0;
}
