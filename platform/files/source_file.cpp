#include "source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "failure_cause.h"
#include "file_calls.h"
#include "platform/directories/case_path.h"

namespace quavermill {

namespace {

// The kernel reads this much ahead of any file read in sequence; asking for more pays only beyond.
constexpr off_t kReadAhead = 128 << 10;

// Notes why what the path names, as the user named it, is no file to read.
void NoteNotRegular(const std::string& named, const struct stat& info) {
  NoteFailure(named, S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file");
}

bool IsRegularFile(const std::string& path, const std::string& named) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    NoteFailure(named, errno);
    return false;
  }
  if (S_ISREG(info.st_mode)) return true;
  NoteNotRegular(named, info);
  return false;
}

}  // namespace

// A path that leads to a file as spelled is its own resolution.
std::optional<std::string> RegularFileAt(DirectorySnapshot& directories, const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISREG(info.st_mode)) return path;
    NoteNotRegular(path, info);
    return std::nullopt;
  }
  int error;
  std::optional<std::string> resolved = ResolveExistingPath(directories, path, error);
  if (!resolved) NoteFailure(path, error);
  if (!resolved || !IsRegularFile(*resolved, path)) return std::nullopt;
  return resolved;
}

std::optional<SourceFile> SourceFile::Open(DirectorySnapshot& directories,
                                           const std::string& path) {
  // Checked before opening, since merely opening some devices has effects.
  std::optional<std::string> resolved = RegularFileAt(directories, path);
  if (!resolved) return std::nullopt;
  UniqueFd fd(::open(resolved->c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat info;
  // Checked again on the descriptor: the entry may have been replaced in between.
  if (!fd.IsOpen() || ::fstat(fd.Get(), &info) != 0) {
    NoteFailure(path, errno);
    return std::nullopt;
  }
  if (!S_ISREG(info.st_mode)) {
    NoteNotRegular(path, info);
    return std::nullopt;
  }
  if (::fcntl(fd.Get(), F_SETFL, 0) != 0) {
    NoteFailure(path, errno);
    return std::nullopt;
  }
  if (info.st_size > kReadAhead) ::posix_fadvise(fd.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  return SourceFile(std::move(fd), info.st_size, FileIdentity{info.st_dev, info.st_ino});
}

bool SourceFile::SeekTo(std::int64_t offset) {
  return ::lseek(m_fd.Get(), offset, SEEK_SET) == offset;
}

bool SourceFile::ReadExactly(std::span<std::byte> buffer) {
  while (!buffer.empty()) {
    ssize_t count = ActiveFileCalls().read(m_fd.Get(), buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) NoteFailure({}, errno);
    if (count == 0) NoteFailure({}, kShrankReason);
    if (count <= 0) return false;
    buffer = buffer.subspan(static_cast<std::size_t>(count));
  }
  return true;
}

}  // namespace quavermill
