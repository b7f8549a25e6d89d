#pragma once

#include <optional>
#include <string>

#include "directory_snapshot.h"
#include "platform/system/failure.h"

namespace quavermill {

// The program builds upper-case paths and treats file names without regard to case, while the
// host's file system tells the cases apart. These find the entry a path means: in each directory an
// entry spelled exactly as given wins, otherwise the first ASCII case-insensitive match in byte
// order. Each looks into the directories through the snapshot its caller owns.

// The existing entry that the path names, or nothing when some component matches no entry. A
// trailing "/" stays, so that only a directory can be opened by it.
std::optional<std::string> ResolveExistingPath(DirectorySnapshot& snapshot,
                                               const std::string& path);
// The same, or where it fails, the path with the system's reason for the first name that matched
// no entry (a permission, a name that is not a directory, ENOENT).
Result<std::string> ResolveExistingPathOrFailure(DirectorySnapshot& snapshot,
                                                 const std::string& path);

// Where a file of that path is to be created: its directory must exist; its name is the existing
// entry it matches, or else the name as given; and whether an entry is there to be replaced. The
// failure has no reason where the path names no file at all ("", ".", a trailing "/").
struct CreationPath {
  std::string path;
  bool exists;
};
Result<CreationPath> FindCreationPath(DirectorySnapshot& snapshot, const std::string& path);

// The existing entry's path with its name as its directory stores it. A directory that folds case
// itself (FAT, exFAT) opens a file by any spelling of its name, so that the path found above keeps
// the spelling asked for; the user is told of the one stored. The path as given where no single
// entry answers to it.
std::string StoredSpelling(DirectorySnapshot& snapshot, const std::string& path);

// What the path names, found as above, with a link in its last component not followed: what ".."
// after it steps back over, as the system walks a path.
struct PathEntry {
  enum class Kind { Missing, Directory, SymbolicLink, Other };
  Kind kind;
  std::string linkTarget;  // a symbolic link's, as stored: relative to the link's directory
};
PathEntry LookUpEntry(DirectorySnapshot& snapshot, const std::string& path);

}  // namespace quavermill
