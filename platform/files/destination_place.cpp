#include "destination_place.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/directories/case_path.h"
#include "platform/text/path_parts.h"

namespace quavermill {

namespace {

// The kernel's rule for links in shared directories, applied whatever the system's own setting.
bool MayFollow(const std::string& linkPath, const struct stat& link) {
  std::string directory = DirectoryOf(linkPath);
  struct stat holder;
  if (::stat(PathOrDot(directory), &holder) != 0) return false;
  bool shared = (holder.st_mode & S_ISVTX) && (holder.st_mode & S_IWOTH);
  return !shared || link.st_uid == ::geteuid() || link.st_uid == holder.st_uid;
}

using Written = DestinationPlace::Written;

// A link is followed, so that converting through it replaces the file it points to, not the link;
// a link that leads nowhere is itself replaced. Nothing for a link that may not be followed, or
// that leads to anything but a file or a directory.
Result<Written> FollowPermittedLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info;
    if (::lstat(current.c_str(), &info) != 0) {
      return hop == 0 ? Written{current, false, std::nullopt} : Written{path, true, std::nullopt};
    }
    if (!S_ISLNK(info.st_mode)) {
      // A file put in place of a device, a FIFO or a socket that a link leads to would do away
      // with it; a directory fails as one.
      if (hop > 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        return FailureOf(current, Finding::NotRegularFile);
      }
      return Written{current, true, info};
    }
    // As the kernel refuses such a link.
    if (!MayFollow(current, info)) return FailureOf(current, EACCES);
    char target[PATH_MAX];
    ssize_t length = ::readlink(current.c_str(), target, sizeof target - 1);
    if (length < 0) return FailureOf(current, errno);
    std::string next(target, static_cast<std::size_t>(length));
    current = next.starts_with('/') ? next : DirectoryOf(current) + next;
  }
  return FailureOf(path, ELOOP);
}

}  // namespace

std::optional<FileIdentity> DestinationPlace::Replaced() const {
  if (!written || !written->replaced) return std::nullopt;
  return FileIdentity{written->replaced->st_dev, written->replaced->st_ino};
}

std::optional<FileIdentity> DestinationPlace::Reached() const {
  if (!exists) return std::nullopt;
  if (written) return Replaced();
  // A link that the writer may not follow still leads to a file for a reader.
  struct stat info;
  if (::stat(entry.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
}

// Its entry found without regard to case, and links followed as far as they may be.
Result<DestinationPlace> FindDestinationPlace(DirectorySnapshot& directories,
                                              const std::string& path) {
  Result<CreationPath> found = FindCreationPath(directories, path);
  if (!found) return found.Error();
  if (!found->exists) {
    // The name that the file would be given there, longer than a directory takes, fails as giving
    // it would: asked first, so that a dry run meets it too.
    if (NameOf(found->path).size() > NAME_MAX) return FailureOf(found->path, ENAMETOOLONG);
    Written written{found->path, false, std::nullopt};
    return DestinationPlace{std::move(found->path), false, std::move(written), &directories};
  }
  Result<Written> written = FollowPermittedLinks(found->path);
  return DestinationPlace{std::move(found->path), true, std::move(written), &directories};
}

}  // namespace quavermill
