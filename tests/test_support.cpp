/*
 * Helpers the tests share: reproducible data and file access, system facts, an independent WAVE
 * reader and header, and objects that set up a piece of the environment and undo it in their
 * destructors. The two mounts share IsFuse and Unmount and may come up unmounted, just as
 * BusyDirectory may come up without its child, so a test asks IsMounted or IsBusy first. Both
 * mounts are built on a TempDir and must be unmounted before that directory is removed.
 */
#include "test_support.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "platform/directories/directory_state.h"

namespace quavermill {

// A xorshift generator: the same count and seed give the same bytes on each run. Its state must
// not start at zero, as shifts and xors would keep it there and every byte would be 0.
std::vector<std::byte> PatternBytes(std::size_t count, unsigned seed) {
  std::vector<std::byte> bytes(count);
  std::uint32_t state = 2463534242u + seed;
  for (std::byte& b : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    b = static_cast<std::byte>(state);
  }
  return bytes;
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::byte>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state too, so this one check covers both the open
  // and the write.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::byte> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  // The extra parentheses keep this from being parsed as the declaration of a function.
  std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::byte> bytes(chars.size());
  std::transform(chars.begin(), chars.end(), bytes.begin(),
                 [](char c) { return static_cast<std::byte>(c); });
  return bytes;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TempDir::TempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "quavermill-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path
  // afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
}

TempDir::~TempDir() {
  // A destructor must not throw, so errors go into this code. The owner's rights come back first,
  // because a test may have taken them away and entries cannot be removed from a directory without
  // them.
  std::error_code ignored;
  std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(m_path, ignored);
}

std::vector<std::string> TempDir::Names() const { return NamesIn(m_path); }

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::filesystem::path& directory)
    : m_saved(std::filesystem::current_path()) {
  std::filesystem::current_path(directory);
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() { std::filesystem::current_path(m_saved); }

int FailWith(int error) {
  errno = error;
  return -1;
}

bool IsPipe(int fd) {
  struct stat info;
  return ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
}

// The child is waited for, since an unreaped one would still hold its id and look alive to
// kill(pid, 0). _exit keeps it from flushing buffers or running exit handlers copied from the
// test.
pid_t EndedProcessId() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

std::vector<std::string> NamesIn(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

WaveFileFacts ReadWaveFacts(const std::filesystem::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return {};
  WaveFileFacts facts;
  // A sound file of another type still opens and fills the other facts, but does not count as
  // readable here.
  facts.readable = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV;
  facts.sampleRate = info.samplerate;
  facts.channels = info.channels;
  facts.unsignedEightBitPcm = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_U8;
  facts.frames = info.frames;
  sf_close(file);
  return facts;
}

std::vector<std::byte> ExpectedHeader(std::size_t dataLength, std::uint32_t sampleRate) {
  // A test's sound is far shorter than the 4 GiB the field can count.
  auto length = static_cast<std::uint32_t>(dataLength);
  std::vector<std::byte> header;
  auto tag = [&](const char* text) {
    for (int i = 0; i < 4; ++i) header.push_back(static_cast<std::byte>(text[i]));
  };
  // Lowest byte first, as RIFF wants it: 1036 in four bytes is 0C 04 00 00.
  auto number = [&](std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) header.push_back(static_cast<std::byte>(value >> (8 * i)));
  };
  tag("RIFF");
  // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for the
  // data chunk's head make 36. 1000 bytes of sound give 1036.
  number(length + 36, 4);
  tag("WAVE");
  tag("fmt ");
  number(16, 4);
  number(1, 2);
  number(1, 2);
  number(sampleRate, 4);
  // Bytes per second equal the sample rate, as one channel of 8 bits takes one byte a sample.
  number(sampleRate, 4);
  number(1, 2);
  number(8, 2);
  tag("data");
  number(length, 4);
  return header;
}

std::vector<std::byte> Concat(std::vector<std::byte> a, const std::vector<std::byte>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::chrono::nanoseconds TestSettleAge() {
  timespec tick{};
  ::clock_getres(CLOCK_REALTIME_COARSE, &tick);
  // With a tick of 4 ms this is 20 ms.
  return 5 * (std::chrono::seconds(tick.tv_sec) + std::chrono::nanoseconds(tick.tv_nsec));
}

void AwaitSettled(const std::filesystem::path& directory, std::chrono::nanoseconds age) {
  for (;;) {
    struct stat info;
    // The clock is read before the directory, so a change made between the two makes the age look
    // too short, not too long.
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (::stat(directory.c_str(), &info) != 0) throw std::runtime_error("stat failed");
    if (SettledBefore(info, now, age)) return;
    std::this_thread::sleep_for(age / 10);
  }
}

bool RunningAsRoot() { return ::geteuid() == 0; }

namespace {

constexpr long kFuseSuperMagic = 0x65735546;

// On a directory with nothing mounted, statfs tells of the file system below it, so this shows
// whether the mount took hold.
bool IsFuse(const std::filesystem::path& path) {
  struct statfs info;
  return ::statfs(path.c_str(), &info) == 0 && info.f_type == kFuseSuperMagic;
}

void Unmount(const std::filesystem::path& point) {
  std::string command = "fusermount3 -u '" + point.string() + "' 2>/dev/null || umount '" +
                        point.string() + "' 2>/dev/null";
  (void)!std::system(command.c_str());
}

}  // namespace

FuseMount::FuseMount(const std::filesystem::path& directory) {
  if (::access("/dev/fuse", R_OK | W_OK) != 0) return;
  std::string command = "bindfs --no-allow-other '" + directory.string() + "' '" + path().string() +
                        "' >/dev/null 2>&1";
  m_mounted = std::system(command.c_str()) == 0 && IsFuse(path());
}

// Runs before m_point is destroyed: its remove_all would otherwise go through the mount and delete
// the files of the directory shown.
FuseMount::~FuseMount() {
  if (m_mounted) Unmount(path());
}

// The kernel keeps what it learnt of a name for a second, each spelling of a directory apart: a
// file replaced through one spelling would show its old size through another. A test sees every
// change at once.
FatMount::FatMount() : m_point(m_work / "fat") {
  if (::access("/dev/fuse", R_OK | W_OK) != 0) return;
  std::filesystem::create_directory(m_point);
  std::string image = (m_work / "fat.img").string();
  // The added PATH holds for mkfs.vfat alone, not for fusefat after the &&. -C makes the image
  // file itself, of 16384 blocks of 1 KiB, or 16 MiB.
  std::string command = "PATH=\"$PATH:/usr/sbin:/sbin\" mkfs.vfat -C '" + image +
                        "' 16384 >/dev/null 2>&1 && fusefat -o "
                        "rw+,attr_timeout=0,entry_timeout=0,negative_timeout=0 '" +
                        image + "' '" + m_point.string() + "' >/dev/null 2>&1";
  m_mounted = std::system(command.c_str()) == 0 && IsFuse(m_point);
}

FatMount::~FatMount() {
  if (m_mounted) Unmount(m_point);
}

BusyDirectory::BusyDirectory(const std::filesystem::path& directory,
                             std::chrono::microseconds pause,
                             const std::function<void()>& alsoEachTime)
    : m_scratch(directory / "busy.tmp") {
  int started[2];
  // Without a pipe there is no child: m_pid stays -1 and IsBusy answers false.
  if (::pipe(started) != 0) return;
  m_pid = ::fork();
  if (m_pid == 0) {
    ::close(started[0]);
    for (;;) {
      ::close(::open(m_scratch.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
      ::unlink(m_scratch.c_str());
      ::close(started[1]);
      // This runs in the child's copy of memory: what it does to files is seen by the test, what
      // it does to variables is not.
      if (alsoEachTime) alsoEachTime();
      if (pause.count() > 0) ::usleep(static_cast<useconds_t>(pause.count()));
    }
  }
  ::close(started[1]);
  char none;
  // Its first change made, it closes its end.
  (void)!::read(started[0], &none, 1);
  ::close(started[0]);
}

BusyDirectory::~BusyDirectory() {
  // The guard matters: kill with -1 would signal every process the user may signal.
  if (m_pid <= 0) return;
  ::kill(m_pid, SIGKILL);
  ::waitpid(m_pid, nullptr, 0);
  // The kill may land between making the file and removing it, so one may be left. The child has
  // been waited for and cannot make another.
  std::error_code ignored;
  std::filesystem::remove(m_scratch, ignored);
}

}  // namespace quavermill
