#include "source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/directories/case_path.h"
#include "platform/directories/directory_snapshot.h"

namespace quavermill {

namespace {

// The kernel reads this much ahead of any file read in sequence; asking for more pays only beyond.
constexpr off_t kReadAhead = 128 << 10;

// Why what the path names, as the user named it, is no file to read.
Failure NotRegular(const std::string& named, const struct stat& info) {
  return S_ISDIR(info.st_mode) ? FailureOf(named, EISDIR)
                               : FailureOf(named, Finding::NotRegularFile);
}

Outcome IsRegularFile(const std::string& path, const std::string& named) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return FailureOf(named, errno);
  if (S_ISREG(info.st_mode)) return {};
  return NotRegular(named, info);
}

}  // namespace

// A path that leads to a file as spelled is its own resolution.
Result<std::string> RegularFileAt(DirectorySnapshot& directories, const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISREG(info.st_mode)) return path;
    return NotRegular(path, info);
  }
  Result<std::string> resolved = ResolveExistingPathOrFailure(directories, path);
  if (!resolved) return resolved;
  if (Outcome regular = IsRegularFile(*resolved, path); !regular) return regular.Error();
  return resolved;
}

Result<SourceFile> SourceFile::Open(DirectorySnapshot& directories, const std::string& path) {
  // Checked before opening, since merely opening some devices has effects.
  Result<std::string> resolved = RegularFileAt(directories, path);
  if (!resolved) return resolved.Error();
  FileCalls& calls = directories.Calls();
  UniqueFd fd(calls.Open(resolved->c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
  struct stat info;
  // Checked again on the descriptor: the entry may have been replaced in between.
  if (!fd.IsOpen() || ::fstat(fd.Get(), &info) != 0) return FailureOf(path, errno);
  if (!S_ISREG(info.st_mode)) return NotRegular(path, info);
  if (::fcntl(fd.Get(), F_SETFL, 0) != 0) return FailureOf(path, errno);
  if (info.st_size > kReadAhead) ::posix_fadvise(fd.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  return SourceFile(calls, std::move(fd), info.st_size, FileIdentity{info.st_dev, info.st_ino});
}

bool SourceFile::SeekTo(std::int64_t offset) {
  return ::lseek(m_fd.Get(), offset, SEEK_SET) == offset;
}

Outcome SourceFile::ReadExactly(std::span<std::byte> buffer) {
  while (!buffer.empty()) {
    ssize_t count = m_calls->Read(m_fd.Get(), buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return FailureOf({}, errno);
    if (count == 0) return FailureOf({}, Finding::FileShrank);
    buffer = buffer.subspan(static_cast<std::size_t>(count));
  }
  return {};
}

}  // namespace quavermill
