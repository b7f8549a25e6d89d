#include "leftover_parts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "platform/text/path_parts.h"
#include "unique_fd.h"

namespace quavermill {

namespace {

constexpr std::string_view kPrefix = ".quavermill-";
constexpr std::string_view kSuffix = ".part";

// The writer's process id in a part's name, ".quavermill-PID-SERIAL.part"; nothing for any other
// name, which is never touched.
std::optional<pid_t> WriterOf(std::string_view name) {
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return std::nullopt;
  std::string_view numbers = name.substr(kPrefix.size());
  numbers.remove_suffix(kSuffix.size());
  pid_t pid = 0;
  unsigned serial = 0;
  const char* end = numbers.data() + numbers.size();
  auto [afterPid, pidError] = std::from_chars(numbers.data(), end, pid);
  if (pidError != std::errc() || pid <= 0 || afterPid == end || *afterPid != '-') {
    return std::nullopt;
  }
  auto [afterSerial, serialError] = std::from_chars(afterPid + 1, end, serial);
  if (serialError != std::errc() || afterSerial != end) return std::nullopt;
  return pid;
}

// Another user's living process answers EPERM.
bool HasEnded(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// A part may be write-only or read-only, as the file it was to replace was.
UniqueFd OpenToLock(int directoryFd, const char* name) {
  for (int access : {O_RDONLY, O_WRONLY}) {
    UniqueFd fd(
        ::openat(directoryFd, name, access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.IsOpen()) return fd;
  }
  return UniqueFd();
}

// The lock is taken before the name is checked again, so that a part cannot change hands between
// the two: whoever holds the lock of the file the name still leads to may remove it.
void RemoveIfAbandoned(int directoryFd, const char* name) {
  UniqueFd part = OpenToLock(directoryFd, name);
  struct stat opened, named;
  if (!part.IsOpen() || ::fstat(part.Get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return;
  if (::flock(part.Get(), LOCK_EX | LOCK_NB) != 0) return;
  if (::fstatat(directoryFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
    return;
  }
  ::unlinkat(directoryFd, name, 0);
}

// The same directory by the same name: a directory made afresh where another was gets a sweep of
// its own, though it may carry the old one's inode number.
bool FirstVisit(const std::string& directory, const struct stat& info) {
  static std::unordered_set<std::string> visited;
  std::string key =
      std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" + directory;
  return visited.insert(std::move(key)).second;
}

}  // namespace

// The leading dot keeps the part out of directory listings; the name does not grow with the
// destination's, which may already be as long as a name can be.
std::string NewPartPath(const std::string& directory) {
  static unsigned serial = 0;
  return directory + std::string(kPrefix) + std::to_string(::getpid()) + "-" +
         std::to_string(serial++) + std::string(kSuffix);
}

bool IsOwnPart(std::string_view name) {
  std::optional<pid_t> writer = WriterOf(name);
  return writer && *writer == ::getpid();
}

void HoldPart(int fd) { ::flock(fd, LOCK_EX | LOCK_NB); }

void SweepLeftoverParts(const std::string& directory) {
  const char* path = PathOrDot(directory);
  struct stat info;
  if (::stat(path, &info) != 0 || !FirstVisit(directory, info)) return;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path), &::closedir);
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::optional<pid_t> writer = WriterOf(entry->d_name);
    if (writer && HasEnded(*writer)) RemoveIfAbandoned(::dirfd(dir.get()), entry->d_name);
  }
}

}  // namespace quavermill
