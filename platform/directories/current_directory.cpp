/*
 * Keeps no copy of the working directory: the system is asked each time.
 */
#include "current_directory.h"

#include <unistd.h>

#include <climits>

#include "case_path.h"

namespace quavermill {

std::optional<std::string> CurrentDirectory() {
  char buffer[PATH_MAX];
  // A path too long for the buffer also gives nothing.
  if (!::getcwd(buffer, sizeof buffer)) return std::nullopt;
  return std::string(buffer);
}

bool ChangeDirectory(DirectorySnapshot& snapshot, const std::string& path) {
  std::optional<std::string> resolved = ResolveExistingPath(snapshot, path);
  // Where nothing matched, chdir is never called.
  return resolved && ::chdir(resolved->c_str()) == 0;
}

}  // namespace quavermill
