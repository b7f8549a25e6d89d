#include "case_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>

#include "directory_snapshot.h"
#include "platform/text/ascii_case.h"
#include "platform/text/path_parts.h"

namespace quavermill {

namespace {

std::optional<std::string> MatchEntry(DirectorySnapshot& snapshot, const std::string& directory,
                                      std::string_view name) {
  if (name == "." || name == "..") return std::string(name);
  return snapshot.FindEntry(directory, name).entry;
}

// What the system said of the name that matched nothing: why it cannot be searched for there (a
// permission, a directory that is a file), or that it is not there.
int ErrorAt(const std::string& directory, std::string_view name) {
  struct stat info;
  return ::lstat(Join(directory, name).c_str(), &info) == 0 ? ENOENT : errno;
}

std::optional<std::string> ResolveWithError(DirectorySnapshot& snapshot, const std::string& path,
                                            int& error) {
  // Most often the directory is spelled as stored, and only the last name may not be (or names
  // nothing yet): the directory as spelled is searched for that name alone, and a name spelled
  // exactly needs no search.
  // A bare name has no directory to search, and takes the walk below.
  std::string_view name = path.find('/') == std::string::npos ? std::string_view() : NameOf(path);
  if (!name.empty() && name != "." && name != "..") {
    std::string directory = DirectoryOf(path);
    NameSearch search = snapshot.FindEntry(directory, name);
    if (search.entry) return directory + *search.entry;
    if (search.directoryFound) {
      error = ErrorAt(directory, name);
      return std::nullopt;
    }
  } else if (!path.empty() && EntryExists(path)) {
    // Every component found exactly: one lstat instead of one for each component.
    return path;
  }
  std::string resolved = path.starts_with('/') ? "/" : "";
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string_view component(path.data() + start, end - start);
    if (!component.empty()) {
      std::optional<std::string> entry = MatchEntry(snapshot, resolved, component);
      if (!entry) {
        error = ErrorAt(resolved, component);
        return std::nullopt;
      }
      resolved = Join(resolved, *entry);
    }
    start = end + 1;
  }
  // An empty relative path names the current directory.
  if (resolved.empty()) return std::string(".");
  // A trailing "/" names a directory, and the system must still see it to say so.
  if (path.ends_with('/') && !resolved.ends_with('/')) resolved += '/';
  return resolved;
}

}  // namespace

std::optional<std::string> ResolveExistingPath(DirectorySnapshot& snapshot,
                                               const std::string& path) {
  int ignored;
  return ResolveWithError(snapshot, path, ignored);
}

Result<std::string> ResolveExistingPathOrFailure(DirectorySnapshot& snapshot,
                                                 const std::string& path) {
  int error = 0;
  std::optional<std::string> resolved = ResolveWithError(snapshot, path, error);
  if (!resolved) return FailureOf(path, error);
  return std::move(*resolved);
}

Result<CreationPath> FindCreationPath(DirectorySnapshot& snapshot, const std::string& path) {
  std::string name(NameOf(path));
  if (name.empty() || name == "." || name == "..") return UnexplainedFailure(path);
  std::string directory = DirectoryOf(path);
  // A directory that exists as spelled is its own resolution, and is searched for the name alone.
  NameSearch search = snapshot.FindEntry(directory, name);
  if (!search.directoryFound) {
    Result<std::string> resolved = ResolveExistingPathOrFailure(snapshot, directory);
    if (!resolved) return resolved.Error();
    directory = std::move(*resolved);
    search = snapshot.FindEntry(directory, name);
  }
  if (!search.entry) return CreationPath{Join(directory, name), false};
  return CreationPath{Join(directory, *search.entry), true};
}

std::string StoredSpelling(DirectorySnapshot& snapshot, const std::string& path) {
  std::string directory = DirectoryOf(path);
  std::string_view name = NameOf(path);
  std::shared_ptr<const std::vector<DirectoryEntry>> entries = snapshot.Entries(directory);
  if (!entries) return path;
  const DirectoryEntry* stored = nullptr;
  for (const DirectoryEntry& entry : *entries) {
    if (entry.name == name) return path;
    if (!EqualIgnoringAsciiCase(entry.name, name)) continue;
    if (stored) return path;
    stored = &entry;
  }
  return stored ? Join(directory, stored->name) : path;
}

PathEntry LookUpEntry(DirectorySnapshot& snapshot, const std::string& path) {
  std::optional<std::string> resolved = ResolveExistingPath(snapshot, path);
  struct stat info;
  if (!resolved || ::lstat(resolved->c_str(), &info) != 0) return {PathEntry::Kind::Missing, {}};
  if (S_ISDIR(info.st_mode)) return {PathEntry::Kind::Directory, {}};
  if (!S_ISLNK(info.st_mode)) return {PathEntry::Kind::Other, {}};
  std::string target(PATH_MAX, '\0');
  ssize_t length = ::readlink(resolved->c_str(), target.data(), target.size());
  // Gone in the meantime; a target that fills the buffer is longer than any the system makes.
  if (length <= 0 || static_cast<std::size_t>(length) == target.size()) {
    return {PathEntry::Kind::Missing, {}};
  }
  target.resize(static_cast<std::size_t>(length));
  return {PathEntry::Kind::SymbolicLink, std::move(target)};
}

}  // namespace quavermill
