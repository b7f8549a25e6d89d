/*
 * Repeats write on the unwritten rest until none is left, since one call may take only part.
 */
#include "write_all.h"

#include <unistd.h>

#include <cerrno>

namespace quavermill {

Outcome WriteAll(int fd, std::span<const std::byte> bytes, const std::string& path) {
  while (!bytes.empty()) {
    ssize_t count = ::write(fd, bytes.data(), bytes.size());
    // Interrupted by a signal before any byte was taken.
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return FailureOf(path, errno);
    bytes = bytes.subspan(static_cast<std::size_t>(count));
  }
  return {};
}

}  // namespace quavermill
