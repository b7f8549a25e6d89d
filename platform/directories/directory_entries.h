#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quavermill {

// What a directory entry is, links followed. A link that leads nowhere, or round in a loop, is
// neither a file nor a directory.
enum class EntryKind { RegularFile, Directory, Other };

struct DirectoryEntry {
  std::string name;
  EntryKind kind;
};

// The entries of the open directory, "." and ".." left out. The type that readdir reports spares a
// stat for all but links and unknowns, whose indices go to `followed`. Nothing when it cannot be
// read.
std::optional<std::vector<DirectoryEntry>> ReadEntries(int directoryFd,
                                                       const struct stat& directory,
                                                       std::vector<std::size_t>& followed);

// Whether anything stands at the path, a link that leads nowhere included.
bool EntryExists(const std::string& path);

// The kind of the entry, its link followed.
EntryKind FollowedKindOf(int directoryFd, const char* name);

}  // namespace quavermill
