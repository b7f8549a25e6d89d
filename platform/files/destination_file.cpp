#include "destination_file.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <utility>

#include "interrupt_cleanup.h"
#include "leftover_parts.h"
#include "owner_and_mode.h"
#include "platform/directories/case_path.h"
#include "platform/directories/directory_entries.h"
#include "platform/directories/directory_snapshot.h"
#include "platform/text/path_parts.h"

namespace quavermill {

namespace {

using Written = DestinationPlace::Written;

// A part's name is this process's own and numbered afresh each time: one that is taken was left by
// an earlier process of the same id, or is another snapshot's of this one. So many taken in a row
// tell of something else, which the call's error then says.
constexpr int kPartNameAttempts = 100;

UniqueFd CreateNamedTemporary(DirectorySnapshot& directories, const std::string& directory,
                              std::string& temporaryPath) {
  FileCalls& calls = directories.Calls();
  SweepLeftoverParts(directories, directory);
  for (int attempt = 0; attempt < kPartNameAttempts; ++attempt) {
    temporaryPath = PartPath(directory, directories.NextPartSerial());
    // Noted before it exists, so that no moment passes in which a signal would leave it behind.
    ThisThreadsUnfinishedEntries().part.Note(temporaryPath);
    UniqueFd fd(calls.Open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.IsOpen()) {
      HoldPart(fd.Get());
      return fd;
    }
    if (errno != EEXIST) break;
  }
  ThisThreadsUnfinishedEntries().part.Forget();
  temporaryPath.clear();
  return UniqueFd();
}

// An unnamed file gets its name through /proc where it cannot be linked by its descriptor alone.
UniqueFd CreateUnnamed(FileCalls& calls, const std::string& directory) {
  if (!calls.Allows().namingThroughProc) return UniqueFd();
  return UniqueFd(calls.Open(PathOrDot(directory), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
}

bool OnExt4(int fd) {
  struct statfs system;
  return ::fstatfs(fd, &system) == 0 && system.f_type == EXT4_SUPER_MAGIC;
}

// Gives the unnamed file a name; a link never replaces an entry that is there (EEXIST). Linking by
// the descriptor alone takes a privilege (CAP_DAC_READ_SEARCH) that most users lack, and /proc
// offers the same to anyone for one call more.
bool LinkUnnamed(FileCalls& calls, int fd, const std::string& path) {
  std::atomic<bool>& byDescriptor = calls.Allows().linkingByDescriptor;
  if (byDescriptor) {
    if (calls.LinkAt(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM) return false;
    byDescriptor = false;
  }
  return calls.LinkAt(AT_FDCWD, DescriptorPath(fd).c_str(), AT_FDCWD, path.c_str(),
                      AT_SYMLINK_FOLLOW) == 0;
}

// An empty entry made where nothing stands claims the name, and the rename then replaces only
// that. Between the two, the name is seen as an empty file, which a caught signal removes.
bool ClaimAndRename(FileCalls& calls, const std::string& from, const std::string& to) {
  int claim = calls.Open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (claim < 0) return false;
  ThisThreadsUnfinishedEntries().claimedName.Note(to);
  // Nothing was written through the claim, so nothing can be lost in closing it.
  (void)calls.Close(claim);
  bool renamed = calls.RenameAt(from.c_str(), to.c_str(), 0) == 0;
  int error = errno;
  if (!renamed) calls.UnlinkAt(AT_FDCWD, to.c_str(), 0);
  ThisThreadsUnfinishedEntries().claimedName.Forget();
  errno = error;
  return renamed;
}

// How a part took the destination's name: moved there, or linked there with its own name still to
// be removed.
enum class Renamed { Failed, Moved, Linked };

// Where a file system cannot rename without replacing, a second link does the same, as long as
// nothing stands at the name; where it cannot link either (FAT through FUSE), the name is claimed
// first.
Renamed Rename(FileCalls& calls, const std::string& from, const std::string& to, bool mayReplace) {
  auto moved = [](bool done) { return done ? Renamed::Moved : Renamed::Failed; };
  if (mayReplace) return moved(calls.RenameAt(from.c_str(), to.c_str(), 0) == 0);
  if (calls.RenameAt(from.c_str(), to.c_str(), RENAME_NOREPLACE) == 0) return Renamed::Moved;
  if (errno != EINVAL) return Renamed::Failed;
  if (calls.LinkAt(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0) return Renamed::Linked;
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return Renamed::Failed;
  return moved(ClaimAndRename(calls, from, to));
}

// The unnamed file gets a hidden name beside the destination, for the rename that replaces it. It
// is a part like any other for that moment, which kill -9 may make its last.
bool NameUnnamed(DirectorySnapshot& directories, int fd, const std::string& directory,
                 std::string& temporaryPath) {
  FileCalls& calls = directories.Calls();
  SweepLeftoverParts(directories, directory);
  HoldPart(fd);
  for (int attempt = 0; attempt < kPartNameAttempts; ++attempt) {
    temporaryPath = PartPath(directory, directories.NextPartSerial());
    ThisThreadsUnfinishedEntries().part.Note(temporaryPath);
    if (LinkUnnamed(calls, fd, temporaryPath)) return true;
    if (errno != EEXIST) break;
  }
  ThisThreadsUnfinishedEntries().part.Forget();
  temporaryPath.clear();
  return false;
}

bool MayOverrideOwners() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct capabilities[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, capabilities) != 0) return ::geteuid() == 0;
  return (capabilities[0].effective & (1u << CAP_FOWNER)) != 0;
}

// In a sticky directory, only the entry's owner, the directory's or one who may act for any owner
// renames over an entry, as the kernel has it: asked first, so that a dry run meets it too.
Outcome MayRenameOver(const std::string& path, const struct stat& existing) {
  std::string directory = DirectoryOf(path);
  struct stat holder;
  if (::stat(PathOrDot(directory), &holder) != 0 || !(holder.st_mode & S_ISVTX)) return {};
  uid_t user = ::geteuid();
  if (existing.st_uid == user || holder.st_uid == user || MayOverrideOwners()) return {};
  return FailureOf(path, EPERM);
}

// What stands at the place may be replaced: nothing, or a file that may be written.
Outcome MayReplace(const DestinationPlace& place) {
  if (!place.written) return place.written.Error();
  const Written& written = *place.written;
  const std::optional<struct stat>& existing = written.replaced;
  if (!existing) return {};
  if (S_ISDIR(existing->st_mode)) return FailureOf(written.path, EISDIR);
  if (::access(written.path.c_str(), W_OK) != 0) return FailureOf(written.path, errno);
  return MayRenameOver(written.path, *existing);
}

}  // namespace

Outcome DestinationFile::CouldCreate(const DestinationPlace& place) {
  if (Outcome replaceable = MayReplace(place); !replaceable) return replaceable;
  std::string directory = DirectoryOf(place.written->path);
  if (::access(PathOrDot(directory), W_OK | X_OK) == 0) return {};
  return FailureOf(directory, errno);
}

Result<DestinationFile> DestinationFile::Create(const DestinationPlace& place) {
  if (Outcome replaceable = MayReplace(place); !replaceable) return replaceable.Error();
  const Written& written = *place.written;
  const std::optional<struct stat>& existing = written.replaced;
  std::string directory = DirectoryOf(written.path);
  FileCalls& calls = place.directories->Calls();
  std::string temporaryPath;
  UniqueFd fd = CreateUnnamed(calls, directory);
  if (!fd.IsOpen()) fd = CreateNamedTemporary(*place.directories, directory, temporaryPath);
  if (!fd.IsOpen()) return FailureOf(directory, errno);
  // A link that leads nowhere is an entry all the same, which only a rename replaces.
  DestinationFile file(*place.directories, std::move(fd), std::move(temporaryPath), written.path,
                       written.replacesEntry);
  if (existing && S_ISREG(existing->st_mode)) {
    KeepOwnerAndMode(calls, file.m_fd.Get(), *existing);
  }
  file.m_keepsListedKind = !existing || S_ISREG(existing->st_mode);
  return file;
}

DestinationFile::DestinationFile(DirectorySnapshot& directories, UniqueFd fd,
                                 std::string temporaryPath, std::string finalPath, bool replaces)
    : m_fd(std::move(fd)),
      m_temporaryPath(std::move(temporaryPath)),
      m_finalPath(std::move(finalPath)),
      m_replaces(replaces),
      m_directories(&directories) {}

DestinationFile::DestinationFile(DestinationFile&& other) noexcept
    : m_fd(std::move(other.m_fd)),
      m_temporaryPath(std::exchange(other.m_temporaryPath, {})),
      m_finalPath(std::move(other.m_finalPath)),
      m_replaces(other.m_replaces),
      m_directories(other.m_directories),
      m_keepsListedKind(other.m_keepsListedKind),
      m_mayReplace(other.m_mayReplace),
      m_besideOthers(other.m_besideOthers) {}

DestinationFile::~DestinationFile() {
  (void)CloseFd();
  if (!m_temporaryPath.empty()) {
    Calls().UnlinkAt(AT_FDCWD, m_temporaryPath.c_str(), 0);
    ThisThreadsUnfinishedEntries().part.Forget();
  }
}

// ext4 reserves each block as it is written; reserved all at once, a large file is written about a
// quarter faster. Elsewhere it gains nothing (XFS, btrfs) or costs (tmpfs zeroes what it reserves).
// A file that will replace another is left as it is: ext4 starts writing such a file out before
// the rename only while its blocks are still to be placed, and a reserved one could read as zeros
// after a crash, where the earlier file's bytes had been.
void DestinationFile::Reserve(std::int64_t length) {
  if (m_replaces || !OnExt4(m_fd.Get())) return;
  (void)Calls().Fallocate(m_fd.Get(), FALLOC_FL_KEEP_SIZE, 0, length);
}

Outcome DestinationFile::Write(std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    ssize_t count = Calls().Write(m_fd.Get(), bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return FailureOf(m_finalPath, errno);
    Count(count);
    bytes = bytes.subspan(static_cast<std::size_t>(count));
  }
  return {};
}

Outcome DestinationFile::Commit() {
  if (m_temporaryPath.empty()) return CommitUnnamed();
  // ext4 writes out a file that a rename puts in another's place before it renames it, and the
  // rename frees the file it replaces, both while it holds the directory. Begun here, and the
  // replaced file held open until the directory is let go, the other threads need not wait for
  // them; alone, each step costs more than it saves.
  bool letGoEarly = m_replaces && m_besideOthers;
  if (letGoEarly && OnExt4(m_fd.Get())) {
    (void)::sync_file_range(m_fd.Get(), 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  UniqueFd replaced(
      letGoEarly ? Calls().Open(m_finalPath.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0) : -1);
  bool closed = CloseFd();
  Renamed renamed =
      closed ? Rename(Calls(), m_temporaryPath, m_finalPath, m_mayReplace) : Renamed::Failed;
  if (renamed == Renamed::Failed) return FailureOf(m_finalPath, errno);
  // A part's name that cannot be removed now is tried again as the file is let go, and failing
  // that, by the sweep of a later run.
  if (renamed == Renamed::Moved || Calls().UnlinkAt(AT_FDCWD, m_temporaryPath.c_str(), 0) == 0) {
    m_temporaryPath.clear();
    ThisThreadsUnfinishedEntries().part.Forget();
  }
  if (m_keepsListedKind) m_directories->NoteNewEntry(m_finalPath, m_replaces);
  return {};
}

// A new destination gets the file's name at once: a link never replaces anything, so an entry that
// someone made there meanwhile makes it take the hidden name and the rename instead.
Outcome DestinationFile::CommitUnnamed() {
  if (!m_replaces && LinkUnnamed(Calls(), m_fd.Get(), m_finalPath)) {
    if (!CloseFd()) {
      Failure failure = FailureOf(m_finalPath, errno);
      Calls().UnlinkAt(AT_FDCWD, m_finalPath.c_str(), 0);
      return failure;
    }
    m_directories->NoteNewEntry(m_finalPath, false);
    return {};
  }
  if (!m_mayReplace) return FailureOf(m_finalPath, m_replaces ? EEXIST : errno);
  if (!NameUnnamed(*m_directories, m_fd.Get(), DirectoryOf(m_finalPath), m_temporaryPath)) {
    return FailureOf(m_finalPath, errno);
  }
  return Commit();
}

FileCalls& DestinationFile::Calls() const { return m_directories->Calls(); }

// Closed through the calls, whose answer may be the first to tell of a write that failed; the
// descriptor is gone whatever it says.
bool DestinationFile::CloseFd() {
  if (!m_fd.IsOpen()) return true;
  return Calls().Close(m_fd.Release()) == 0;
}

}  // namespace quavermill
