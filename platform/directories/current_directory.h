#pragma once

#include <optional>
#include <string>

#include "directory_snapshot.h"

namespace quavermill {

// The process's current directory as the system spells it; nothing when it cannot be had (it has
// been removed, say), which no caller may take for "/".
std::optional<std::string> CurrentDirectory();

// Makes the directory that the path names, found without regard to case, the current one. On
// failure the current directory stays as it was.
bool ChangeDirectory(DirectorySnapshot& snapshot, const std::string& path);

}  // namespace quavermill
