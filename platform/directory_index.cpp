/*
 * Finds a name in a directory without regard to ASCII case, through a map from upper-cased names
 * to real ones. FindIgnoringCase refills the map when the directory's device, inode or
 * modification time differs from the kept identity; NoteNewEntry adds one name and moves that
 * identity on. Both share one process-wide index without a lock, so their calls must not overlap.
 */
#include "directory_index.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <unordered_map>

#include "ascii_case.h"

namespace {

struct DirectoryIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};

  bool operator==(const DirectoryIdentity& other) const {
    return device == other.device && inode == other.inode &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
  }
};

std::optional<DirectoryIdentity> IdentityOf(const std::string& directory) {
  struct stat info;
  if (::stat(directory.empty() ? "." : directory.c_str(), &info) != 0) return std::nullopt;
  return DirectoryIdentity{info.st_dev, info.st_ino, info.st_mtim};
}

// One directory at a time: a batch works in one, and the window in the one it shows.
struct DirectoryIndex {
  std::optional<DirectoryIdentity> identity;
  std::unordered_map<std::string, std::string> byFoldedName;

  void Add(std::string name) {
    // With "b.txt" kept under "B.TXT", adding "B.txt" replaces it, as 'B' sorts before 'b' in
    // bytes; adding the same name twice changes nothing.
    auto [place, added] = byFoldedName.try_emplace(UpperCaseAscii(name), name);
    if (!added && name < place->second) place->second = std::move(name);
  }
};

DirectoryIndex& KeptIndex() {
  static DirectoryIndex index;
  return index;
}

bool Read(const std::string& directory, DirectoryIndex& index) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.empty() ? "." : directory.c_str()),
                                          &::closedir);
  if (!dir) return false;
  index.byFoldedName.clear();
  while (const dirent* entry = ::readdir(dir.get())) index.Add(entry->d_name);
  return true;
}

}  // namespace

std::optional<std::string> FindIgnoringCase(const std::string& directory, std::string_view name) {
  // Taken before the read, so that a change which moves the time during it makes the next call
  // read again.
  std::optional<DirectoryIdentity> identity = IdentityOf(directory);
  if (!identity) return std::nullopt;
  DirectoryIndex& index = KeptIndex();
  if (index.identity != identity) {
    index.identity.reset();
    if (!Read(directory, index)) return std::nullopt;
    index.identity = identity;
  }
  auto found = index.byFoldedName.find(UpperCaseAscii(std::string(name)));
  if (found == index.byFoldedName.end()) return std::nullopt;
  return found->second;
}

void NoteNewEntry(const std::string& path) {
  std::size_t slash = path.rfind('/');
  // The slash stays with the directory, so that "/a" gives "/" and not the empty string, which
  // means the current directory.
  std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  DirectoryIndex& index = KeptIndex();
  std::optional<DirectoryIdentity> identity = IdentityOf(directory);
  // The modification time is left out of this comparison, since making the entry has itself
  // changed it.
  if (!index.identity || !identity || index.identity->device != identity->device ||
      index.identity->inode != identity->inode) {
    return;
  }
  index.Add(path.substr(slash + 1));
  index.identity = identity;
}
