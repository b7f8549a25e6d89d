#include "leftover_parts.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <optional>
#include <vector>

#include "platform/directories/directory_snapshot.h"
#include "platform/system/unique_fd.h"
#include "platform/text/part_names.h"
#include "platform/text/path_parts.h"

namespace quavermill {

namespace {

// Another user's living process answers EPERM.
bool HasEnded(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// A part may be write-only or read-only, as the file it was to replace was.
UniqueFd OpenToLock(FileCalls& calls, int directoryFd, const char* name) {
  for (int access : {O_RDONLY, O_WRONLY}) {
    UniqueFd fd(
        calls.OpenAt(directoryFd, name, access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.IsOpen()) return fd;
  }
  return UniqueFd();
}

// The lock is taken before the name is checked again, so that a part cannot change hands between
// the two: whoever holds the lock of the file the name still leads to may remove it.
void RemoveIfAbandoned(FileCalls& calls, int directoryFd, const char* name) {
  UniqueFd part = OpenToLock(calls, directoryFd, name);
  struct stat opened, named;
  if (!part.IsOpen() || ::fstat(part.Get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return;
  if (::flock(part.Get(), LOCK_EX | LOCK_NB) != 0) return;
  if (::fstatat(directoryFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
    return;
  }
  calls.UnlinkAt(directoryFd, name, 0);
}

}  // namespace

void HoldPart(int fd) { ::flock(fd, LOCK_EX | LOCK_NB); }

void SweepLeftoverParts(DirectorySnapshot& snapshot, const std::string& directory) {
  const char* path = PathOrDot(directory);
  struct stat info;
  if (::stat(path, &info) != 0 || !snapshot.SweepDue(directory, info)) return;
  std::shared_ptr<const std::vector<DirectoryEntry>> entries = snapshot.Entries(directory);
  if (!entries) return;
  FileCalls& calls = snapshot.Calls();
  UniqueFd dir(calls.Open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (!dir.IsOpen()) return;
  for (const DirectoryEntry& entry : *entries) {
    std::optional<pid_t> writer = WriterOfPart(entry.name);
    if (writer && HasEnded(*writer)) RemoveIfAbandoned(calls, dir.Get(), entry.name.c_str());
  }
}

}  // namespace quavermill
