#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quavermill {

std::vector<std::byte> PatternBytes(std::size_t count, unsigned seed = 0);
void WriteFile(const std::filesystem::path& path, const std::vector<std::byte>& bytes);
std::vector<std::byte> ReadFile(const std::filesystem::path& path);
// The file's bytes as text; empty where the file cannot be read.
std::string ReadText(const std::filesystem::path& path);

// A fresh directory for one test, removed with everything in it afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  std::filesystem::path operator/(const std::string& name) const { return m_path / name; }
  // The names in the directory, hidden ones included, sorted.
  std::vector<std::string> Names() const;

 private:
  std::filesystem::path m_path;
};

// The given directory as the current one for the lifetime of the object, the one found restored
// afterwards.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::filesystem::path& directory);
  ~ScopedCurrentDirectory();
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

 private:
  std::filesystem::path m_saved;
};

// What a failed system call answers: -1, with errno set to `error`.
int FailWith(int error);
// Whether the descriptor is a pipe's end.
bool IsPipe(int fd);

// The id of a process that has ended, as a part left by kill -9 carries it.
pid_t EndedProcessId();

// The entries of a directory as they are spelled on disk, sorted.
std::vector<std::string> NamesIn(const std::filesystem::path& directory);

// What a real WAVE reader makes of a file.
struct WaveFileFacts {
  bool readable = false;
  int sampleRate = 0;
  int channels = 0;
  bool unsignedEightBitPcm = false;
  std::int64_t frames = 0;
};
WaveFileFacts ReadWaveFacts(const std::filesystem::path& path);

// The WAVE header the engine should write, built independently of it.
std::vector<std::byte> ExpectedHeader(std::size_t dataLength, std::uint32_t sampleRate);
std::vector<std::byte> Concat(std::vector<std::byte> a, const std::vector<std::byte>& b);

bool RunningAsRoot();

// A settle age for a snapshot that a test waits out: a few ticks of the kernel's coarse clock, by
// which a directory's times lag a change, as the program's own age is past it.
std::chrono::nanoseconds TestSettleAge();
// Waits until the directory's times have settled by `age`, as a snapshot given that age takes them.
void AwaitSettled(const std::filesystem::path& directory, std::chrono::nanoseconds age);

// The directory seen through a FUSE mount (bindfs) for the life of the object: a file system that
// makes no unnamed files. Not mounted where FUSE cannot be had (no /dev/fuse, no bindfs, a mount
// that fails).
class FuseMount {
 public:
  explicit FuseMount(const std::filesystem::path& directory);
  ~FuseMount();
  FuseMount(const FuseMount&) = delete;
  FuseMount& operator=(const FuseMount&) = delete;

  bool IsMounted() const { return m_mounted; }
  const std::filesystem::path& path() const { return m_point.path(); }

 private:
  TempDir m_point;
  bool m_mounted = false;
};

// A FAT image made by mkfs.vfat and mounted through FUSE by fusefat, for the life of the object: a
// file system that folds case itself, gives each spelling of a name its own inode number, and
// offers neither unnamed files, links nor a rename that refuses to replace. Not mounted where FUSE
// or either tool cannot be had.
class FatMount {
 public:
  FatMount();
  ~FatMount();
  FatMount(const FatMount&) = delete;
  FatMount& operator=(const FatMount&) = delete;

  bool IsMounted() const { return m_mounted; }
  const std::filesystem::path& path() const { return m_point; }

 private:
  TempDir m_work;  // the image and the mount point
  std::filesystem::path m_point;
  bool m_mounted = false;
};

// Another program busy in a directory for the life of the object, as a recorder or a sync client
// is: a child process that makes and removes a file of its own there over and over, `pause` apart,
// and does `alsoEachTime` after each change. Its first change is made before the constructor
// returns.
class BusyDirectory {
 public:
  explicit BusyDirectory(const std::filesystem::path& directory,
                         std::chrono::microseconds pause = {},
                         const std::function<void()>& alsoEachTime = {});
  ~BusyDirectory();
  BusyDirectory(const BusyDirectory&) = delete;
  BusyDirectory& operator=(const BusyDirectory&) = delete;

  bool IsBusy() const { return m_pid > 0; }
  // The name of its file, which a listing may show or not.
  std::string ScratchName() const { return m_scratch.filename(); }

 private:
  std::filesystem::path m_scratch;
  pid_t m_pid = -1;
};

}  // namespace quavermill
