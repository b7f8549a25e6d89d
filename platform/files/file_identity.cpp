#include "file_identity.h"

#include <sys/stat.h>

#include <functional>

#include "platform/directories/case_path.h"

namespace quavermill {

std::size_t FileIdentityHash::operator()(const FileIdentity& identity) const {
  // Files of one batch mostly share a device: the inode tells them apart.
  return std::hash<ino_t>{}(identity.inode) * 31 + std::hash<dev_t>{}(identity.device);
}

std::optional<ExistingFile> FindExistingFile(DirectorySnapshot& directories,
                                             const std::string& path) {
  struct stat info;
  // A path that leads to a file as spelled is its own resolution.
  if (::stat(path.c_str(), &info) == 0) return ExistingFile{path, {info.st_dev, info.st_ino}};
  std::optional<std::string> resolved = ResolveExistingPath(directories, path);
  if (!resolved || ::stat(resolved->c_str(), &info) != 0) return std::nullopt;
  return ExistingFile{std::move(*resolved), {info.st_dev, info.st_ino}};
}

}  // namespace quavermill
