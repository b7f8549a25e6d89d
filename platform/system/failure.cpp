#include "failure.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/text/path_parts.h"

namespace quavermill {

std::string ReasonOf(int error) {
  char buffer[256];
  return ::strerror_r(error, buffer, sizeof buffer);
}

Failure FailureOf(std::string path, int error) { return {std::move(path), ReasonOf(error)}; }

Failure UnreachableFailure(const std::string& path) {
  struct stat info;
  // Where the system finds it all the same, it is the program's search that did not.
  int error = ::stat(PathOrDot(path), &info) == 0 ? ENOENT : errno;
  return FailureOf(path, error);
}

}  // namespace quavermill
