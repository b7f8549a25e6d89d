#include "failure_cause.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/text/path_parts.h"

namespace quavermill {

namespace {

thread_local FailureCause t_cause;

}  // namespace

void NoteFailure(const std::string& path, int error) { NoteFailure(path, std::strerror(error)); }

void NoteFailure(const std::string& path, const char* reason) {
  t_cause.path = path;
  t_cause.reason = reason;
}

void NoteUnreachable(const std::string& path) {
  struct stat info;
  // Where the system finds it all the same, it is the program's search that did not.
  int error = ::stat(PathOrDot(path), &info) == 0 ? ENOENT : errno;
  NoteFailure(path, error);
}

void ClearFailureCause() { t_cause = {}; }

const FailureCause& LastFailureCause() { return t_cause; }

}  // namespace quavermill
