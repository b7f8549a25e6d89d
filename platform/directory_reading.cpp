#include "directory_reading.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <string_view>

#include "case_path.h"

namespace {

EntryKind KindOf(int directoryFd, const dirent& entry) {
  // The type that readdir reports spares a stat for all but links and unknowns.
  if (entry.d_type == DT_REG) return EntryKind::RegularFile;
  if (entry.d_type == DT_DIR) return EntryKind::Directory;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return EntryKind::Other;
  struct stat info;
  if (::fstatat(directoryFd, entry.d_name, &info, 0) != 0) return EntryKind::Other;
  if (S_ISREG(info.st_mode)) return EntryKind::RegularFile;
  if (S_ISDIR(info.st_mode)) return EntryKind::Directory;
  return EntryKind::Other;
}

}  // namespace

std::optional<std::vector<DirectoryEntry>> ReadDirectory(const std::string& path) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), &::closedir);
  if (!dir) return std::nullopt;
  std::vector<DirectoryEntry> entries;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    entries.push_back({std::string(name), KindOf(::dirfd(dir.get()), *entry)});
  }
  return entries;
}

std::optional<std::string> CurrentDirectory() {
  char buffer[PATH_MAX];
  if (!::getcwd(buffer, sizeof buffer)) return std::nullopt;
  return std::string(buffer);
}

bool ChangeDirectory(const std::string& path) {
  std::optional<std::string> resolved = ResolveExistingPath(path);
  return resolved && ::chdir(resolved->c_str()) == 0;
}
