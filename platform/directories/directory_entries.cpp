#include "directory_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/system/side_by_side.h"
#include "platform/system/unique_fd.h"
#include "platform/text/path_parts.h"

namespace quavermill {

namespace {

// Room for the entries that a directory of this size in bytes may hold, so that a large one is not
// copied as it grows: each copy would touch fresh memory, which costs more than the copying.
// Room reserved and not used is never touched.
std::size_t EntriesRoomFor(off_t directoryBytes) {
  constexpr off_t kSmallestEntry = 16, kMostRoom = 1 << 20;
  return static_cast<std::size_t>(
      std::clamp<off_t>(directoryBytes / kSmallestEntry, 16, kMostRoom));
}

// The entries from one position in a directory's stream to the next.
struct Stretch {
  long start = 0;
  long end = std::numeric_limits<long>::max();
  std::size_t room = 0;
  // The first entry read, "." and ".." included.
  std::string first;
  bool read = false;
  std::vector<DirectoryEntry> entries;
  std::vector<std::size_t> followed;
};

EntryKind KindOf(const dirent& entry, int directoryFd) {
  switch (entry.d_type) {
    case DT_REG:
      return EntryKind::RegularFile;
    case DT_DIR:
      return EntryKind::Directory;
    case DT_LNK:
    case DT_UNKNOWN:
      return FollowedKindOf(directoryFd, entry.d_name);
    default:
      return EntryKind::Other;
  }
}

// Reads the stretch through a stream of the descriptor given. An entry's position is the one its
// predecessor names as the next: the stretch ends before the first entry placed at its end. Only
// the first entry's own position is not told, and the stretch takes it whatever it is.
bool ReadStretch(int directoryFd, UniqueFd own, Stretch& stretch) {
  if (!own.IsOpen()) return false;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(own.Get()), &::closedir);
  if (!dir) return false;
  own.Release();
  if (stretch.start != 0) ::seekdir(dir.get(), stretch.start);
  stretch.entries.reserve(stretch.room);
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string_view name(entry->d_name);
    if (stretch.first.empty()) stretch.first = name;
    if (name != "." && name != "..") {
      EntryKind kind = KindOf(*entry, directoryFd);
      if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
        stretch.followed.push_back(stretch.entries.size());
      }
      stretch.entries.push_back({std::string(name), kind});
    }
    if (entry->d_off >= stretch.end) break;
  }
  return true;
}

// ext4 places the entries of a directory of more than one block by the hashes of their names, and
// a position in its stream is such a hash: every range of positions can be read on its own, side
// by side with the others. A directory in byte order (without the hash index) has all its
// positions in the first range, which then holds every entry.
bool InHashOrder(int directoryFd, const struct stat& directory) {
  constexpr off_t kSmallestSplit = 256 * 1024;
  struct statfs info;
  return directory.st_size >= kSmallestSplit && ::fstatfs(directoryFd, &info) == 0 &&
         info.f_type == EXT4_SUPER_MAGIC;
}

// The stretches cover the positions of 64-bit hashes evenly. A stretch that holds no entry reads
// the first of the next one that does, which is dropped from it here.
std::optional<std::vector<DirectoryEntry>> ReadInHashStretches(int directoryFd,
                                                               const struct stat& directory,
                                                               std::vector<std::size_t>& followed) {
  constexpr std::size_t kStretches = 4;
  constexpr long kPositionsPerStretch = std::numeric_limits<long>::max() / long{kStretches};
  std::vector<Stretch> stretches(kStretches);
  for (std::size_t i = 0; i < kStretches; ++i) {
    stretches[i].start = kPositionsPerStretch * static_cast<long>(i);
    if (i + 1 < kStretches) stretches[i].end = kPositionsPerStretch * static_cast<long>(i + 1);
    stretches[i].room = EntriesRoomFor(directory.st_size / long{kStretches});
  }
  SideBySide(kStretches, 1, kStretches, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      // Each stretch has an offset of its own, in a stream opened afresh.
      UniqueFd own(::open(DescriptorPath(directoryFd).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      stretches[i].read = ReadStretch(directoryFd, std::move(own), stretches[i]);
    }
  });
  if (!std::ranges::all_of(stretches, &Stretch::read)) return std::nullopt;
  std::vector<DirectoryEntry> entries;
  entries.reserve(EntriesRoomFor(directory.st_size));
  for (std::size_t i = 0; i < stretches.size(); ++i) {
    Stretch& stretch = stretches[i];
    bool readOnward = i + 1 < stretches.size() && stretch.first == stretches[i + 1].first &&
                      !stretch.entries.empty() && stretch.entries.front().name == stretch.first;
    std::size_t from = readOnward ? 1 : 0;
    for (std::size_t index : stretch.followed) {
      if (index >= from) followed.push_back(entries.size() + index - from);
    }
    entries.insert(
        entries.end(),
        std::make_move_iterator(stretch.entries.begin() + static_cast<std::ptrdiff_t>(from)),
        std::make_move_iterator(stretch.entries.end()));
  }
  return entries;
}

}  // namespace

bool EntryExists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

EntryKind FollowedKindOf(int directoryFd, const char* name) {
  struct stat info;
  if (::fstatat(directoryFd, name, &info, 0) != 0) return EntryKind::Other;
  if (S_ISREG(info.st_mode)) return EntryKind::RegularFile;
  if (S_ISDIR(info.st_mode)) return EntryKind::Directory;
  return EntryKind::Other;
}

std::optional<std::vector<DirectoryEntry>> ReadEntries(int directoryFd,
                                                       const struct stat& directory,
                                                       std::vector<std::size_t>& followed) {
  // Where /proc is not there to open the directory's streams, one stream reads it all.
  if (InHashOrder(directoryFd, directory)) {
    if (auto entries = ReadInHashStretches(directoryFd, directory, followed)) return entries;
  }
  Stretch all;
  all.room = EntriesRoomFor(directory.st_size);
  // The directory stream takes its own descriptor, so that the caller's stays open.
  if (!ReadStretch(directoryFd, UniqueFd(::dup(directoryFd)), all)) return std::nullopt;
  followed = std::move(all.followed);
  return std::move(all.entries);
}

}  // namespace quavermill
