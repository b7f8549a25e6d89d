#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

namespace quavermill {

class DirectorySnapshot;

// A file as the system knows it, whatever names (spellings, links, hard links) lead to it.
struct FileIdentity {
  dev_t device;
  ino_t inode;

  bool operator==(const FileIdentity&) const = default;
};

struct FileIdentityHash {
  std::size_t operator()(const FileIdentity& identity) const;
};

// The file that opening the path reads: found without regard to case, links followed, with the path
// of the entry that led to it. Nothing when there is none.
struct ExistingFile {
  std::string path;
  FileIdentity identity;
};
std::optional<ExistingFile> FindExistingFile(DirectorySnapshot& directories,
                                             const std::string& path);

}  // namespace quavermill
