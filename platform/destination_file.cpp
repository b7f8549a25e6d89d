#include "destination_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>

#include "case_path.h"
#include "file_calls.h"

namespace {

// A link is followed, so that converting through it replaces the file it points to, not the link.
std::string FollowLink(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : path;
}

// The leading dot keeps the unfinished file out of directory listings; the name does not grow
// with the destination's, which may already be as long as a name can be.
UniqueFd CreateTemporary(const std::string& finalPath, std::string& temporaryPath) {
  std::size_t slash = finalPath.rfind('/');
  std::string directory = slash == std::string::npos ? "" : finalPath.substr(0, slash + 1);
  static unsigned serial = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryPath = directory + ".quavermill-" + std::to_string(::getpid()) + "-" +
                    std::to_string(serial++) + ".part";
    UniqueFd fd(::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.IsOpen() || errno != EEXIST) return fd;
  }
  return UniqueFd();
}

}  // namespace

std::optional<DestinationFile> DestinationFile::Create(const std::string& path) {
  std::optional<std::string> resolved = ResolveCreationPath(path);
  if (!resolved) return std::nullopt;
  std::string finalPath = FollowLink(*resolved);
  struct stat existing;
  bool exists = ::stat(finalPath.c_str(), &existing) == 0;
  if (exists && (S_ISDIR(existing.st_mode) || ::access(finalPath.c_str(), W_OK) != 0)) {
    return std::nullopt;
  }
  std::string temporaryPath;
  UniqueFd fd = CreateTemporary(finalPath, temporaryPath);
  if (!fd.IsOpen()) return std::nullopt;
  DestinationFile file(std::move(fd), std::move(temporaryPath), std::move(finalPath));
  // The replacement keeps the permissions the user gave the file it replaces.
  if (exists && S_ISREG(existing.st_mode)) ::fchmod(file.m_fd.Get(), existing.st_mode & 07777);
  return file;
}

DestinationFile::DestinationFile(UniqueFd fd, std::string temporaryPath, std::string finalPath)
    : m_fd(std::move(fd)),
      m_temporaryPath(std::move(temporaryPath)),
      m_finalPath(std::move(finalPath)) {}

DestinationFile::DestinationFile(DestinationFile&& other) noexcept
    : m_fd(std::move(other.m_fd)),
      m_temporaryPath(std::exchange(other.m_temporaryPath, {})),
      m_finalPath(std::move(other.m_finalPath)) {}

DestinationFile::~DestinationFile() {
  m_fd.Close();
  if (!m_temporaryPath.empty()) ::unlink(m_temporaryPath.c_str());
}

bool DestinationFile::Write(std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    ssize_t count = ActiveFileCalls().write(m_fd.Get(), bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(count));
  }
  return true;
}

bool DestinationFile::Commit() {
  if (!m_fd.Close() || ::rename(m_temporaryPath.c_str(), m_finalPath.c_str()) != 0) return false;
  m_temporaryPath.clear();
  return true;
}
