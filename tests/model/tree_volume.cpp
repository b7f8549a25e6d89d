/*
 * Finds or makes room for test trees on one kind of file system and undoes it afterwards. A volume
 * starts from its own work directory, and a mount step may move its path elsewhere; a place the
 * machine lacks leaves a reason in m_unavailable instead of throwing. TreeDirectory then makes and
 * removes one directory below whatever parent it is given.
 */
#include "model/tree_volume.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace quavermill {

namespace model {

namespace {

constexpr long kTmpfsMagic = 0x01021994;

bool IsOfType(const std::filesystem::path& path, long type) {
  struct statfs info {};
  return ::statfs(path.c_str(), &info) == 0 && info.f_type == type;
}

// Built up in place: GCC 12 at -O3 warns -Wrestrict on "'" + path.string().
std::string Quoted(const std::filesystem::path& path) {
  std::string quoted(1, '\'');
  quoted += path.string();
  quoted += '\'';
  return quoted;
}

}  // namespace

std::string PlaceName(Place place) {
  switch (place) {
    case Place::TempDirectory:
      return "TempDirectory";
    case Place::Tmpfs:
      return "Tmpfs";
    case Place::Fat:
      return "Fat";
  }
  return {};
}

// m_work is declared before m_path, so its path is ready here.
TreeVolume::TreeVolume(Place place) : m_path(m_work.path()) {
  if (place == Place::Tmpfs) MountTmpfs();
  if (place == Place::Fat) MountFat();
}

TreeVolume::~TreeVolume() {
  // Empty for the temporary directory, /dev/shm and FAT alike, so only a tmpfs mounted here is
  // unmounted, before m_work is destroyed.
  if (m_mounted.empty()) return;
  std::string command =
      "fusermount3 -u " + Quoted(m_mounted) + " 2>/dev/null || umount " + Quoted(m_mounted);
  (void)!std::system(command.c_str());
}

void TreeVolume::MountTmpfs() {
  m_path = m_work / "tmpfs";
  std::filesystem::create_directory(m_path);
  if (RunningAsRoot() && ::mount("tmpfs", m_path.c_str(), "tmpfs", 0, "size=64m") == 0) {
    m_mounted = m_path;
  } else if (IsOfType("/dev/shm", kTmpfsMagic) && ::access("/dev/shm", W_OK | X_OK) == 0) {
    m_path = "/dev/shm";
  } else {
    m_unavailable = "no tmpfs: not root, and /dev/shm is none that may be written";
  }
}

// A mount of the user's own, so that the same check runs as root and as any user FUSE allows.
void TreeVolume::MountFat() {
  if (::access("/dev/fuse", R_OK | W_OK) != 0) {
    m_unavailable = "no FUSE: /dev/fuse cannot be opened";
    return;
  }
  m_fat.emplace();
  if (!m_fat->IsMounted()) {
    m_unavailable = "no FAT: mkfs.vfat or fusefat is missing or failed";
    return;
  }
  m_path = m_fat->path();
  // Every file shows the mode and owner the mount gives it: those of a file made now.
  std::filesystem::path probe = m_path / "probe";
  // The unnamed stream closes at the end of this statement, so the byte is written before stat.
  std::ofstream(probe).put('x');
  struct stat facts {};
  if (::stat(probe.c_str(), &facts) != 0 || ::unlink(probe.c_str()) != 0) {
    throw std::runtime_error("cannot make a file on the FAT mount");
  }
  // The mask drops the file type: 0100755 becomes 0755.
  m_facts = {.caseless = true,
             .unixEntries = false,
             .fileMode = static_cast<mode_t>(facts.st_mode & 07777),
             .fileOwner = facts.st_uid,
             .fileGroup = facts.st_gid};
}

TreeDirectory::TreeDirectory(const std::filesystem::path& parent) {
  // mkdtemp replaces the six X's in this string itself, so m_path is taken from it afterwards.
  std::string pattern = (parent / "quavermill-model-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed in " + parent.string());
  m_path = pattern;
}

TreeDirectory::~TreeDirectory() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

}  // namespace model

}  // namespace quavermill
