#include "case_folding.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "directory_entries.h"
#include "directory_snapshot.h"
#include "platform/text/ascii_case.h"
#include "platform/text/path_parts.h"

namespace quavermill {

namespace {

std::string SwappedAsciiCase(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') {
      c = UpperAscii(c);
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return name;
}

// Whether the directory holds entries of both names; nothing where it cannot be read.
std::optional<bool> ListsBoth(DirectorySnapshot& snapshot, const std::string& directory,
                              std::string_view a, std::string_view b) {
  std::shared_ptr<const std::vector<DirectoryEntry>> entries = snapshot.Entries(directory);
  if (!entries) return std::nullopt;
  bool seenA = false, seenB = false;
  for (const DirectoryEntry& entry : *entries) {
    seenA = seenA || a == entry.name;
    seenB = seenB || b == entry.name;
    if (seenA && seenB) return true;
  }
  return false;
}

// What the entry of that name tells of its directory: the same name in the other case opens
// nothing in a directory that tells cases apart, and in one that holds both spellings, both are
// listed. A file system that folds case finds a spelling that it does not list. Where both
// spellings open the one inode (a hard link, or a file system that numbers a file once whatever
// its spelling), its identity tells it already. Nothing where the name has no letter to tell by,
// or the directory cannot be read.
std::optional<bool> FoldsCase(DirectorySnapshot& snapshot, const std::string& directory,
                              const std::string& name) {
  std::string swapped = SwappedAsciiCase(name);
  if (swapped == name) return std::nullopt;
  struct stat entry, other;
  if (::lstat(Join(directory, name).c_str(), &entry) != 0) return std::nullopt;
  if (::lstat(Join(directory, swapped).c_str(), &other) != 0) return false;
  if (entry.st_dev == other.st_dev && entry.st_ino == other.st_ino) return false;
  std::optional<bool> both = ListsBoth(snapshot, directory, name, swapped);
  if (!both) return std::nullopt;
  return !*both;
}

}  // namespace

std::optional<std::string> FoldedPathOf(DirectorySnapshot& snapshot, const std::string& path) {
  std::string directory = DirectoryOf(path);
  std::optional<bool> folds = snapshot.FoldsCase(directory);
  if (!folds) {
    std::optional<bool> told = FoldsCase(snapshot, directory, path.substr(directory.size()));
    if (!told) return std::nullopt;
    folds = snapshot.KeepFoldsCase(directory, *told);
  }
  if (!*folds) return std::nullopt;
  std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return UpperCaseAscii(real.get());
}

}  // namespace quavermill
