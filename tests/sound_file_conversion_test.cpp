#include "engine/sound_file_conversion.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include "engine/conversion_error.h"
#include "engine/prepared_conversion.h"
#include "platform/directories/directory_snapshot.h"
#include "platform/files/interrupt_cleanup.h"
#include "platform/system/file_calls.h"
#include "platform/system/unique_fd.h"
#include "test_support.h"

namespace quavermill {

namespace fs = std::filesystem;

namespace {

// The ways a copy can go: its samples spliced through the kernel; or through a block where a file
// system refuses to splice, at once or once some bytes have moved, the pipe still holding more.
enum class CopyPath { Spliced, Refused, RefusedMidway };

const char* NameOf(CopyPath path) {
  switch (path) {
    case CopyPath::Spliced:
      return "Spliced";
    case CopyPath::Refused:
      return "Refused";
    case CopyPath::RefusedMidway:
      return "RefusedMidway";
  }
  return "";
}

void PrintTo(CopyPath path, std::ostream* os) { *os << NameOf(path); }

// Runs before each call that moves bytes out of the source (a read, or a splice into the pipe) or
// into the destination (a write, or a splice out of the pipe). It may shorten the call, or fail it
// by giving an errno.
using CallHook = std::function<int(std::size_t& count)>;

// One call that put bytes into the destination: where in it they began, how many arrived, and
// whether they came from a pipe.
struct DestinationCall {
  off_t at;
  std::size_t moved;
  bool spliced;
};

struct Reservation {
  int mode;
  off_t offset;
  off_t length;
  bool operator==(const Reservation&) const = default;
};

std::size_t PipeCapacity(int fd) { return static_cast<std::size_t>(::fcntl(fd, F_GETPIPE_SZ)); }

// The system's calls, along the copy path a test chose and through its hooks, recording where the
// destination's bytes landed and what room was asked for.
class HookedCalls : public FileCalls {
 public:
  // Each copy from now on goes this way.
  void Take(CopyPath copyPath) {
    m_path = copyPath;
    m_destinationSplices = 0;
  }

  CallHook onSource;
  CallHook onDestination;
  // Else the file system makes none, as FUSE, and a hidden named file stands in.
  bool unnamedFiles = true;
  int reservationError = 0;

  std::vector<DestinationCall> landed;
  std::vector<std::byte> firstWrite;
  int splicesOverAPipeful = 0;  // asked for more than the pipe they went through could hold
  std::vector<Reservation> reservations;

  ssize_t Read(int fd, void* buffer, std::size_t count) override {
    if (int error = Run(onSource, count)) return FailWith(error);
    return FileCalls::Read(fd, buffer, count);
  }

  ssize_t Write(int fd, const void* buffer, std::size_t count) override {
    if (int error = Run(onDestination, count)) return FailWith(error);
    off_t at = ::lseek(fd, 0, SEEK_CUR);
    ssize_t written = FileCalls::Write(fd, buffer, count);
    if (written < 0) return written;
    if (landed.empty()) {
      const auto* bytes = static_cast<const std::byte*>(buffer);
      firstWrite.assign(bytes, bytes + written);
    }
    landed.push_back({at, static_cast<std::size_t>(written), false});
    return written;
  }

  ssize_t Splice(int in, loff_t* offsetIn, int out, loff_t* offsetOut, std::size_t count,
                 unsigned flags) override {
    bool fromSource = IsPipe(out);
    if (m_path == CopyPath::Refused ||
        (m_path == CopyPath::RefusedMidway && !fromSource && m_destinationSplices++ > 0)) {
      return FailWith(EINVAL);
    }
    if (m_path == CopyPath::RefusedMidway && !fromSource) {
      count = std::max<std::size_t>(1, count / 2);
    }
    if (int error = Run(fromSource ? onSource : onDestination, count)) return FailWith(error);
    if (count > PipeCapacity(fromSource ? out : in)) ++splicesOverAPipeful;
    off_t at = ::lseek(out, 0, SEEK_CUR);
    ssize_t moved = FileCalls::Splice(in, offsetIn, out, offsetOut, count, flags);
    if (moved > 0 && !fromSource) landed.push_back({at, static_cast<std::size_t>(moved), true});
    return moved;
  }

  int Open(const char* name, int flags, mode_t mode) override {
    if (!unnamedFiles && (flags & O_TMPFILE) == O_TMPFILE) return FailWith(EOPNOTSUPP);
    return FileCalls::Open(name, flags, mode);
  }

  int Fallocate(int fd, int mode, off_t offset, off_t length) override {
    reservations.push_back({mode, offset, length});
    if (reservationError != 0) return FailWith(reservationError);
    return FileCalls::Fallocate(fd, mode, offset, length);
  }

 private:
  static int Run(const CallHook& hook, std::size_t& count) { return hook ? hook(count) : 0; }

  CopyPath m_path = CopyPath::Spliced;
  int m_destinationSplices = 0;
};

class ConversionTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(GetConversionError(), ceSuccess); }
  void TearDown() override { TakeConversionMessage(); }

  bool Convert(const std::string& source, const std::string& destination, std::int32_t rate) {
    return ConvertSoundFile(directories, (dir / source).string(), (dir / destination).string(),
                            rate);
  }
  // The failure's message, taken as the window takes it.
  std::string Message() { return TakeConversionMessage(); }

  TempDir dir;
  HookedCalls calls;
  DirectorySnapshot directories{{}, calls};
};

// Lengths worth trying, around the sizes the copy turns on today: under 64 KiB a sound goes through
// one block and is never spliced; the block is 256 KiB (the first holding the header too), the pipe
// 1 MiB. Retuned, the copy must still pass with them, as with any other length.
constexpr std::size_t kSpliceFrom = 64 << 10;
constexpr std::size_t kBlock = 256 << 10;
constexpr std::size_t kPipe = 1 << 20;

struct SizeCase {
  const char* name;
  std::size_t length;
  std::int32_t rate;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class ConversionSizeTest : public ConversionTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(ConversionSizeTest, WritesHeaderThenEverySourceByte) {
  const SizeCase& c = GetParam();
  std::vector<std::byte> samples = PatternBytes(c.length, 1);
  WriteFile(dir / "SOUND.RAW", samples);

  ASSERT_TRUE(Convert("SOUND.RAW", "SOUND.WAV", c.rate));
  EXPECT_EQ(GetConversionError(), ceSuccess);
  EXPECT_EQ(ReadFile(dir / "SOUND.WAV"),
            Concat(ExpectedHeader(c.length, static_cast<std::uint32_t>(c.rate)), samples));
  EXPECT_EQ(ReadFile(dir / "SOUND.RAW"), samples);

  WaveFileFacts facts = ReadWaveFacts(dir / "SOUND.WAV");
  EXPECT_TRUE(facts.readable);
  EXPECT_EQ(facts.sampleRate, c.rate);
  EXPECT_EQ(facts.channels, 1);
  EXPECT_TRUE(facts.unsignedEightBitPcm);
  EXPECT_EQ(facts.frames, static_cast<std::int64_t>(c.length));
}

INSTANTIATE_TEST_SUITE_P(BlockBoundaries, ConversionSizeTest,
                         testing::Values(SizeCase{"Empty", 0, 22000}, SizeCase{"OneByte", 1, 1000},
                                         SizeCase{"OddLength", 999, 99999},
                                         SizeCase{"FillsFirstBlockExactly", 262100, 11000},
                                         SizeCase{"OneOverFirstBlock", 262101, 7330},
                                         SizeCase{"ExactlyOneBlock", 262144, 5500},
                                         SizeCase{"SeveralBlocks", 3000000, 8000}),
                         [](const testing::TestParamInfo<SizeCase>& test) {
                           return test.param.name;
                         });

// The header goes first, at once with the samples of a small sound, alone before any that are
// spliced. Through a block, every write but the last ends where a block ends in the destination,
// so that the file is written in page-aligned pieces; a splice never asks for more than the pipe
// holds. However the copy goes, every byte lands once, each call just after the one before.
TEST_F(ConversionTest, WritesTheHeaderFirstThenWholeBlocksAndPipefuls) {
  const std::pair<std::size_t, CopyPath> cases[] = {
      {100, CopyPath::Spliced},           {600000, CopyPath::Spliced},
      {3000000, CopyPath::Spliced},       {600000, CopyPath::Refused},
      {3000000, CopyPath::RefusedMidway}, {std::size_t{32} << 20, CopyPath::Refused},
  };
  for (const auto& [length, path] : cases) {
    SCOPED_TRACE(testing::Message() << length << " " << NameOf(path));
    std::vector<std::byte> samples = PatternBytes(length);
    WriteFile(dir / "SOUND.RAW", samples);
    calls.landed.clear();
    calls.splicesOverAPipeful = 0;
    calls.Take(path);
    ASSERT_TRUE(Convert("SOUND.RAW", "SOUND.WAV", 22000));
    std::vector<std::byte> header = ExpectedHeader(length, 22000);
    ASSERT_FALSE(calls.landed.empty());
    ASSERT_FALSE(calls.landed.front().spliced);
    ASSERT_GE(calls.firstWrite.size(), header.size());
    EXPECT_EQ(std::vector(calls.firstWrite.begin(),
                          calls.firstWrite.begin() + static_cast<std::ptrdiff_t>(header.size())),
              header);
    EXPECT_EQ(calls.splicesOverAPipeful, 0);

    off_t next = 0;
    for (const DestinationCall& call : calls.landed) {
      EXPECT_EQ(call.at, next);
      next += static_cast<off_t>(call.moved);
    }
    EXPECT_EQ(next, static_cast<off_t>(header.size() + length));
    EXPECT_EQ(ReadFile(dir / "SOUND.WAV"), Concat(header, samples));

    // The header written alone stands outside the blocks that follow it.
    auto blocks = calls.landed.begin();
    if (calls.landed.size() > 1 && calls.firstWrite.size() == header.size()) ++blocks;
    std::vector<DestinationCall> writes;
    std::copy_if(blocks, calls.landed.end(), std::back_inserter(writes),
                 [](const DestinationCall& call) { return !call.spliced; });
    if (writes.size() < 2) continue;
    // The block is the largest write, as the first whole one is; the others but the last fill it.
    std::size_t block =
        std::max_element(writes.begin(), writes.end(), [](const auto& a, const auto& b) {
          return a.moved < b.moved;
        })->moved;
    for (auto call = writes.begin(); call + 1 != writes.end(); ++call) {
      EXPECT_EQ((static_cast<std::size_t>(call->at) + call->moved) % block, 0u)
          << "a write of " << call->moved << " at " << call->at << ", blocks of " << block;
    }
  }
}

std::vector<std::byte> WaveFileDeclaring16BitStereo(const std::vector<std::byte>& body) {
  std::vector<std::byte> header = ExpectedHeader(static_cast<std::uint32_t>(body.size()), 44100);
  header[22] = std::byte{2};   // channels
  header[34] = std::byte{16};  // bits per sample
  return Concat(header, body);
}

TEST_F(ConversionTest, SameNameAlternatesBetweenOneAndTwo) {
  std::vector<std::byte> body = PatternBytes(5000, 2);
  WriteFile(dir / "BELL.WAV", WaveFileDeclaring16BitStereo(body));

  ASSERT_TRUE(Convert("BELL.WAV", "BELL.WAV", 11000));
  EXPECT_EQ(ReadFile(dir / "BEL1.WAV"), Concat(ExpectedHeader(5000, 11000), body));
  ASSERT_TRUE(Convert("BEL1.WAV", "BEL1.WAV", 7330));
  EXPECT_EQ(ReadFile(dir / "BEL2.WAV"), Concat(ExpectedHeader(5000, 7330), body));
  ASSERT_TRUE(Convert("BEL2.WAV", "BEL2.WAV", 5500));
  EXPECT_EQ(ReadFile(dir / "BEL1.WAV"), Concat(ExpectedHeader(5000, 5500), body));

  EXPECT_EQ(ReadFile(dir / "BELL.WAV"), WaveFileDeclaring16BitStereo(body));
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"BEL1.WAV", "BEL2.WAV", "BELL.WAV"}));
}

TEST_F(ConversionTest, LowerCasePathIsTheSameNameAndHeaderBearing) {
  std::vector<std::byte> body = PatternBytes(300, 3);
  WriteFile(dir / "bell.wav", Concat(ExpectedHeader(300, 8000), body));

  ASSERT_TRUE(Convert("bell.wav", "BELL.WAV", 22000));
  EXPECT_EQ(ReadFile(dir / "BEL1.WAV"), Concat(ExpectedHeader(300, 22000), body));
}

TEST_F(ConversionTest, DirectoryNamedWithWavMakesTheSourceHeaderBearing) {
  fs::create_directory(dir / "OLD.WAVES");
  std::vector<std::byte> bytes = PatternBytes(144, 4);
  WriteFile(dir / "OLD.WAVES/BELL.SND", bytes);

  ASSERT_TRUE(Convert("OLD.WAVES/BELL.SND", "OLD.WAVES/BELL.WAV", 22000));
  EXPECT_EQ(ReadFile(dir / "OLD.WAVES/BELL.WAV"),
            Concat(ExpectedHeader(100, 22000), {bytes.begin() + 44, bytes.end()}));
}

TEST_F(ConversionTest, HeaderBearingSourceShorterThanAHeaderHasNoSamples) {
  WriteFile(dir / "TINY.WAV", PatternBytes(30));
  ASSERT_TRUE(Convert("TINY.WAV", "TINY.WAV", 22000));
  EXPECT_EQ(ReadFile(dir / "TIN1.WAV"), ExpectedHeader(0, 22000));
}

TEST_F(ConversionTest, SameNameGuardChangesTheFileNameNotADottedDirectory) {
  fs::create_directory(dir / "MY.SAMPLES");
  WriteFile(dir / "MY.SAMPLES/TAKE.V2.WAV", PatternBytes(100));

  ASSERT_TRUE(Convert("MY.SAMPLES/TAKE.V2.WAV", "MY.SAMPLES/TAKE.V2.WAV", 22000));
  EXPECT_TRUE(fs::exists(dir / "MY.SAMPLES/TAKE.V1.WAV"));
  EXPECT_FALSE(fs::exists(dir / "MY1SAMPLES"));
}

// In a name that is valid UTF-8 the guard changes a whole character, so the name stays valid; in
// one that is not, the byte.
TEST_F(ConversionTest, SameNameGuardChangesTheCharacterBeforeTheDot) {
  const struct {
    const char* name;
    std::string source, written;
  } cases[] = {
      {"a two-byte character", "\xc3\xa9.wav", "1.WAV"},
      {"after ASCII", "cl\xc3\xa9.wav", "CL1.WAV"},
      {"a four-byte character", "a\xf0\x9f\x94\x94.wav", "A1.WAV"},
      {"a one after a character",
       "\xc3\xa9"
       "1.wav",
       "\xc3\xa9"
       "2.WAV"},
      {"a stray byte keeps the byte rule", "x\xc3\xa9\xff.wav",
       "X\xc3\xa9"
       "1.WAV"},
      {"a cut character keeps the byte rule", "x\xc3.wav", "X1.WAV"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::byte> body = PatternBytes(80, 6);
    WriteFile(dir / c.source, Concat(ExpectedHeader(80, 8000), body));
    std::string destination = c.source.substr(0, c.source.size() - 4) + ".WAV";
    for (char& letter : destination) {
      if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    }

    ASSERT_TRUE(Convert(c.source, destination, 11000));
    EXPECT_EQ(ReadFile(dir / c.written), Concat(ExpectedHeader(80, 11000), body));
  }
}

TEST_F(ConversionTest, FindsFilesWhateverTheirCaseAndReplacesAMatchingDestination) {
  std::vector<std::byte> samples = PatternBytes(700, 5);
  fs::create_directory(dir / "Sounds");
  WriteFile(dir / "Sounds/bell.raw", samples);
  WriteFile(dir / "Sounds/bell.wav", PatternBytes(10));

  ASSERT_TRUE(Convert("SOUNDS/BELL.RAW", "SOUNDS/BELL.WAV", 22000));
  EXPECT_EQ(ReadFile(dir / "Sounds/bell.wav"), Concat(ExpectedHeader(700, 22000), samples));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"Sounds"});
  EXPECT_EQ(NamesIn(dir / "Sounds"), (std::vector<std::string>{"bell.raw", "bell.wav"}));
}

TEST_F(ConversionTest, NewDestinationIsCreatedAsSpelled) {
  WriteFile(dir / "bell.raw", PatternBytes(50));
  ASSERT_TRUE(Convert("BELL.RAW", "BELL.WAV", 22000));
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"BELL.WAV", "bell.raw"}));
}

TEST_F(ConversionTest, ExistingDestinationIsOverwrittenKeepingItsPermissions) {
  WriteFile(dir / "BELL.RAW", PatternBytes(50));
  WriteFile(dir / "BELL.WAV", PatternBytes(5000));
  fs::permissions(dir / "BELL.WAV",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  ASSERT_TRUE(Convert("BELL.RAW", "BELL.WAV", 22000));
  EXPECT_EQ(fs::file_size(dir / "BELL.WAV"), 94u);
  EXPECT_EQ(fs::status(dir / "BELL.WAV").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ConversionTest, DestinationThroughALinkReplacesTheLinkedFile) {
  fs::create_directory(dir / "STORE");
  WriteFile(dir / "STORE/REAL.WAV", PatternBytes(10));
  fs::create_symlink(dir / "STORE/REAL.WAV", dir / "BELL.WAV");
  WriteFile(dir / "BELL.RAW", PatternBytes(50));

  ASSERT_TRUE(Convert("BELL.RAW", "BELL.WAV", 22000));
  EXPECT_TRUE(fs::is_symlink(dir / "BELL.WAV"));
  EXPECT_EQ(fs::file_size(dir / "STORE/REAL.WAV"), 94u);
}

TEST_F(ConversionTest, NameAsLongAsTheHostAllowsConverts) {
  std::string stem(251, 'L');
  WriteFile(dir / (stem + ".RAW"), PatternBytes(50));
  ASSERT_TRUE(Convert(stem + ".RAW", stem + ".WAV", 22000));
  EXPECT_EQ(fs::file_size(dir / (stem + ".WAV")), 94u);
}

TEST_F(ConversionTest, ReadOnlySourceConverts) {
  std::vector<std::byte> samples = PatternBytes(80);
  WriteFile(dir / "BELL.RAW", samples);
  fs::permissions(dir / "BELL.RAW", fs::perms::owner_read);

  ASSERT_TRUE(Convert("BELL.RAW", "BELL.WAV", 22000));
  EXPECT_EQ(ReadFile(dir / "BELL.WAV"), Concat(ExpectedHeader(80, 22000), samples));
}

TEST_F(ConversionTest, SourcesThatAreNotRegularFilesCannotBeOpened) {
  fs::create_directory(dir / "FOLDER");
  ASSERT_EQ(::mkfifo((dir / "PIPE").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "ZERO");
  WriteFile(dir / "FILE", PatternBytes(10));
  for (const char* source : {"MISSING.RAW", "FOLDER", "PIPE", "ZERO", "FILE/INSIDE.RAW"}) {
    SCOPED_TRACE(source);
    EXPECT_FALSE(Convert(source, "OUT.WAV", 22000));
    EXPECT_EQ(GetConversionError(), ceCannotOpen);
    EXPECT_EQ(Message(), "Unable to Open Sound File");
    EXPECT_FALSE(fs::exists(dir / "OUT.WAV"));
  }
}

TEST_F(ConversionTest, SourceTooLongForTheHeaderFailsWithoutWriting) {
  { std::ofstream sparse(dir / "HUGE.RAW"); }
  fs::resize_file(dir / "HUGE.RAW", std::uintmax_t{1} << 31);

  EXPECT_FALSE(Convert("HUGE.RAW", "HUGE.WAV", 22000));
  EXPECT_EQ(Message(), "File I/O Error");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"HUGE.RAW"});
}

TEST_F(ConversionTest, DestinationThatCannotBeCreatedFails) {
  WriteFile(dir / "BELL.RAW", PatternBytes(50));
  fs::create_directory(dir / "BELL.WAV");
  const std::string destinations[] = {"NOWHERE/BELL.WAV", "BELL.WAV", "BELL.RAW/X.WAV",
                                      std::string(300, 'N') + ".WAV"};
  for (const std::string& destination : destinations) {
    SCOPED_TRACE(destination);
    EXPECT_FALSE(Convert("BELL.RAW", destination, 22000));
    EXPECT_EQ(Message(), "File I/O Error");
  }
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"BELL.RAW", "BELL.WAV"}));
}

TEST_F(ConversionTest, ReadOnlyDestinationIsLeftAlone) {
  if (RunningAsRoot()) GTEST_SKIP() << "permission bits do not stop root";
  WriteFile(dir / "BELL.RAW", PatternBytes(50));
  std::vector<std::byte> earlier = PatternBytes(20);
  WriteFile(dir / "BELL.WAV", earlier);
  fs::permissions(dir / "BELL.WAV", fs::perms::owner_read);

  EXPECT_FALSE(Convert("BELL.RAW", "BELL.WAV", 22000));
  EXPECT_EQ(Message(), "File I/O Error");
  EXPECT_EQ(ReadFile(dir / "BELL.WAV"), earlier);
}

TEST_F(ConversionTest, UnwritableDirectoryFails) {
  if (RunningAsRoot()) GTEST_SKIP() << "permission bits do not stop root";
  fs::create_directory(dir / "LOCKED");
  WriteFile(dir / "LOCKED/BELL.RAW", PatternBytes(50));
  fs::permissions(dir / "LOCKED", fs::perms::owner_read | fs::perms::owner_exec);

  EXPECT_FALSE(Convert("LOCKED/BELL.RAW", "LOCKED/BELL.WAV", 22000));
  EXPECT_EQ(Message(), "File I/O Error");
  fs::permissions(dir / "LOCKED", fs::perms::owner_all);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "LOCKED"), fs::directory_iterator()), 1);
}

// Each failure during the copy, along either path, leaves the earlier destination as it was and
// no partial file.
// What a fault's hook counts down and acts on.
struct FaultState {
  int callsBeforeFailure;
  std::string source;
  int tellTruncator = -1;
  pid_t truncator = -1;
};

using FaultHook = int (*)(FaultState& state, std::size_t& count);

struct CopyFault {
  const char* name;
  FaultHook onSource;
  FaultHook onDestination;
  int callsBeforeFailure;  // calls of the hook's kind that go right first
  rlim_t fileSizeLimit = RLIM_INFINITY;
};

void PrintTo(const CopyFault& c, std::ostream* os) { *os << c.name; }

int FailsWithEio(FaultState& state, std::size_t&) {
  return state.callsBeforeFailure-- == 0 ? EIO : 0;
}
// Comes short once, then finds the disk full.
int ComesShortThenFull(FaultState& state, std::size_t& count) {
  int call = state.callsBeforeFailure--;
  if (call == 0) count /= 2;
  return call < 0 ? ENOSPC : 0;
}

// The source becomes shorter than the length it was opened with.
int TruncatesTheSource(FaultState& state, std::size_t&) {
  if (state.callsBeforeFailure-- == 0 && ::truncate(state.source.c_str(), 40000) != 0) {
    ADD_FAILURE() << "truncate: " << errno;
  }
  return 0;
}

// Another process, told midway through the copy, truncates the source; the copy goes on once it
// has.
int AnotherProcessTruncates(FaultState& state, std::size_t&) {
  if (state.callsBeforeFailure-- != 0) return 0;
  char go = 1;
  (void)!::write(state.tellTruncator, &go, 1);
  int status = 0;
  ::waitpid(state.truncator, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the source was not truncated";
  return 0;
}

pid_t StartTruncator(const std::string& path, int& tell) {
  int ends[2];
  if (::pipe(ends) != 0) return -1;
  pid_t child = ::fork();
  if (child == 0) {
    char go = 0;
    bool told = ::read(ends[0], &go, 1) == 1;
    ::_exit(told && ::truncate(path.c_str(), 40000) == 0 ? 0 : 1);
  }
  ::close(ends[0]);
  tell = ends[1];
  return child;
}

const CopyFault kCopyFaults[] = {
    {"ReadFailureMidway", &FailsWithEio, nullptr, 1},
    {"ShortWriteOfTheHeader", nullptr, &ComesShortThenFull, 0},
    {"ShortWriteMidway", nullptr, &ComesShortThenFull, 2},
    {"SourceTruncatedMidway", &TruncatesTheSource, nullptr, 1},
    {"SourceTruncatedByAnotherProcess", &AnotherProcessTruncates, nullptr, 1},
    // Before the last bytes leave for the destination: spliced, they are still the source's pages.
    {"SourceTruncatedBeforeTheLastWrite", nullptr, &TruncatesTheSource, 3},
    {"FullDisk", nullptr, nullptr, 0, 50000},
};

// A new destination has its room reserved before the copy where the file system gains by it; one
// that replaces an earlier file never has.
enum class Destination { Replacing, New };

using CopyFaultCase = std::tuple<CopyPath, Destination, CopyFault>;

class CopyFaultTest : public ConversionTest, public testing::WithParamInterface<CopyFaultCase> {};

TEST_P(CopyFaultTest, FailsAndLeavesNothing) {
  const auto& [path, destination, fault] = GetParam();
  std::vector<std::byte> earlier = PatternBytes(33, 9);
  WriteFile(dir / "BELL.RAW", PatternBytes(3000000));
  if (destination == Destination::Replacing) WriteFile(dir / "BELL.WAV", earlier);
  FaultState state{fault.callsBeforeFailure, (dir / "BELL.RAW").string()};
  if (fault.onSource == &AnotherProcessTruncates) {
    state.truncator = StartTruncator(state.source, state.tellTruncator);
    ASSERT_GT(state.truncator, 0);
  }
  rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = std::min(saved.rlim_cur, fault.fileSizeLimit);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  calls.Take(path);
  auto hook = [&state](FaultHook act) -> CallHook {
    if (!act) return nullptr;
    return [&state, act](std::size_t& count) { return act(state, count); };
  };
  calls.onSource = hook(fault.onSource);
  calls.onDestination = hook(fault.onDestination);
  bool converted = Convert("BELL.RAW", "BELL.WAV", 22000);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  if (state.tellTruncator >= 0) ::close(state.tellTruncator);

  EXPECT_FALSE(converted);
  if (fault.onSource || fault.onDestination) {
    EXPECT_LT(state.callsBeforeFailure, 0) << "no fault came";
  }
  EXPECT_EQ(GetConversionError(), ceIoError);
  EXPECT_EQ(Message(), "File I/O Error");
  if (destination == Destination::Replacing) {
    EXPECT_EQ(ReadFile(dir / "BELL.WAV"), earlier);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"BELL.RAW", "BELL.WAV"}));
  } else {
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"BELL.RAW"});
  }
}

INSTANTIATE_TEST_SUITE_P(PathsAndFaults, CopyFaultTest,
                         testing::Combine(testing::Values(CopyPath::Spliced, CopyPath::Refused),
                                          testing::Values(Destination::Replacing, Destination::New),
                                          testing::ValuesIn(kCopyFaults)),
                         [](const testing::TestParamInfo<CopyFaultCase>& test) {
                           bool isNew = std::get<1>(test.param) == Destination::New;
                           return std::string(NameOf(std::get<0>(test.param))) +
                                  (isNew ? "_New_" : "_Replacing_") + std::get<2>(test.param).name;
                         });

bool OnExt4(const fs::path& path) {
  struct statfs system;
  return ::statfs(path.c_str(), &system) == 0 && system.f_type == EXT4_SUPER_MAGIC;
}

// Room is reserved only where it speeds the copy (ext4, from 256 KiB on), never for a file that
// replaces another, and a refused reservation changes nothing but the speed.
TEST_F(ConversionTest, ReservesRoomForANewLargeFileOnlyAndCopiesAlikeWhenRefused) {
  if (!OnExt4(dir.path())) GTEST_SKIP() << "room is reserved on ext4 only";
  struct Case {
    const char* name;
    std::size_t length;
    bool replacing;
    bool isSigned;
    int reservationError;
    std::vector<Reservation> reserved;
  };
  const Case cases[] = {
      {"new, spliced", 600000, false, false, 0, {{FALLOC_FL_KEEP_SIZE, 0, 600044}}},
      {"new, signed", 600000, false, true, 0, {{FALLOC_FL_KEEP_SIZE, 0, 600044}}},
      {"new, small", 200000, false, false, 0, {}},
      {"replacing", 600000, true, false, 0, {}},
      {"refused", 600000, false, false, EOPNOTSUPP, {{FALLOC_FL_KEEP_SIZE, 0, 600044}}},
      {"no room", 600000, false, false, ENOSPC, {{FALLOC_FL_KEEP_SIZE, 0, 600044}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / "BELL.WAV");
    std::vector<std::byte> samples = PatternBytes(c.length, 6);
    WriteFile(dir / "BELL.RAW", samples);
    if (c.replacing) WriteFile(dir / "BELL.WAV", PatternBytes(10));
    calls.reservations.clear();
    calls.reservationError = c.reservationError;
    ASSERT_TRUE(ConvertSoundFile(directories, (dir / "BELL.RAW").string(),
                                 (dir / "BELL.WAV").string(), 22000,
                                 c.isSigned ? SampleEncoding::Signed : SampleEncoding::Unsigned));
    EXPECT_EQ(calls.reservations, c.reserved);
    std::vector<std::byte> expected = samples;
    if (c.isSigned) {
      for (std::byte& sample : expected) sample ^= std::byte{0x80};
    }
    EXPECT_EQ(ReadFile(dir / "BELL.WAV"), Concat(ExpectedHeader(c.length, 22000), expected));
  }
}

TEST_F(ConversionTest, BytesAppendedDuringTheCopyAreNotCopied) {
  for (CopyPath path : {CopyPath::Spliced, CopyPath::Refused, CopyPath::RefusedMidway}) {
    SCOPED_TRACE(NameOf(path));
    std::vector<std::byte> samples = PatternBytes(2500000);
    WriteFile(dir / "BELL.RAW", samples);
    std::string source = (dir / "BELL.RAW").string();
    calls.Take(path);
    calls.onSource = [&source](std::size_t&) {
      int out = ::open(source.c_str(), O_WRONLY | O_APPEND);
      (void)!::write(out, "MORE", 4);
      ::close(out);
      return 0;
    };

    ASSERT_TRUE(Convert("BELL.RAW", "BELL.WAV", 22000));
    EXPECT_EQ(ReadFile(dir / "BELL.WAV"), Concat(ExpectedHeader(2500000, 22000), samples));
  }
}

// Whatever the length, around every size the copy turns on, and along every path: the header,
// then exactly the samples, for a raw source and for one with a header of its own.
TEST_F(ConversionTest, WritesTheHeaderThenTheSamplesAtEveryLengthAlongEveryPath) {
  const std::size_t lengths[] = {0,           1,
                                 43,          44,
                                 45,          kSpliceFrom - 1,
                                 kSpliceFrom, kSpliceFrom + 1,
                                 kBlock - 45, kBlock - 44,
                                 kBlock - 43, kBlock - 1,
                                 kBlock,      kBlock + 1,
                                 kPipe - 1,   kPipe,
                                 kPipe + 1,   2 * kPipe + 45};
  for (CopyPath path : {CopyPath::Spliced, CopyPath::Refused, CopyPath::RefusedMidway}) {
    for (const char* name : {"SOUND.RAW", "SOUND.WAV"}) {
      for (std::size_t length : lengths) {
        SCOPED_TRACE(testing::Message() << NameOf(path) << " " << name << " " << length);
        std::vector<std::byte> bytes = PatternBytes(length, static_cast<unsigned>(length));
        WriteFile(dir / name, bytes);
        std::size_t skipped = std::string_view(name).ends_with(".WAV") ? 44 : 0;
        std::vector<std::byte> samples(
            bytes.begin() + static_cast<std::ptrdiff_t>(std::min(skipped, length)), bytes.end());
        calls.Take(path);

        ASSERT_TRUE(Convert(name, "OUT.WAV", 11025));
        EXPECT_EQ(ReadFile(dir / "OUT.WAV"),
                  Concat(ExpectedHeader(samples.size(), 11025), samples));
        fs::remove(dir / name);
      }
    }
  }
}

TEST_F(ConversionTest, TheSpellingGivenWinsAndATrailingSlashNamesADirectory) {
  std::vector<std::byte> lower = PatternBytes(100, 1), upper = PatternBytes(200, 2);
  WriteFile(dir / "bell.raw", lower);
  WriteFile(dir / "BELL.RAW", upper);
  const std::pair<const char*, std::vector<std::byte>> cases[] = {
      {"bell.raw", lower}, {"BELL.RAW", upper}, {"Bell.Raw", upper}};
  for (const auto& [source, converted] : cases) {
    SCOPED_TRACE(source);
    ASSERT_TRUE(Convert(source, "BELL.WAV", 22000));
    EXPECT_EQ(ReadFile(dir / "BELL.WAV"),
              Concat(ExpectedHeader(converted.size(), 22000), converted));
  }
  EXPECT_FALSE(Convert("bell.raw/", "bell.raw/.WAV", 22000));
  EXPECT_EQ(Message(), "Unable to Open Sound File");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"BELL.RAW", "BELL.WAV", "bell.raw"}));
}

// An exactly spelled name needs no reading of its directory, only the right to pass through it.
TEST_F(ConversionTest, ConvertsInADirectoryThatCanBeSearchedButNotRead) {
  if (RunningAsRoot()) GTEST_SKIP() << "permission bits do not stop root";
  fs::create_directory(dir / "dropbox");
  std::vector<std::byte> samples = PatternBytes(60);
  WriteFile(dir / "dropbox/bell.raw", samples);
  ASSERT_EQ(::chmod((dir / "dropbox").c_str(), 0311), 0);
  bool converted = Convert("dropbox/bell.raw", "dropbox/BELL.WAV", 22000);
  ::chmod((dir / "dropbox").c_str(), 0755);
  ASSERT_TRUE(converted);
  EXPECT_EQ(ReadFile(dir / "dropbox/BELL.WAV"), Concat(ExpectedHeader(60, 22000), samples));
}

// A link in a shared directory is followed only where the kernel's protected_symlinks rule
// would follow it: owned by the user, or by the directory's owner.
TEST_F(ConversionTest, ALinkSomeoneElsePlantedInASharedDirectoryIsNotFollowed) {
  constexpr uid_t kOther = 54321;
  struct Case {
    const char* name;
    mode_t directoryMode;
    bool directoryIsOthers;
    bool linkIsOthers;
    bool followed;
  };
  const Case cases[] = {
      {"another user's link in a shared directory", 01777, false, true, false},
      {"the user's own link there", 01777, false, false, true},
      {"the directory owner's link", 01777, true, true, true},
      {"another user's link in a directory that is not shared", 0777, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir / "shared");
    fs::create_directory(dir / "shared");
    std::vector<std::byte> target = PatternBytes(12, 3);
    WriteFile(dir / "target.txt", target);
    WriteFile(dir / "shared/bell.raw", PatternBytes(50));
    fs::create_symlink(dir / "target.txt", dir / "shared/BELL.WAV");
    if (::lchown((dir / "shared/BELL.WAV").c_str(), c.linkIsOthers ? kOther : ::geteuid(),
                 static_cast<gid_t>(-1)) != 0) {
      GTEST_SKIP() << "no other user can own a link here";
    }
    ASSERT_EQ(::chown((dir / "shared").c_str(), c.directoryIsOthers ? kOther : ::geteuid(),
                      static_cast<gid_t>(-1)),
              0);
    ASSERT_EQ(::chmod((dir / "shared").c_str(), c.directoryMode), 0);

    EXPECT_EQ(Convert("shared/bell.raw", "shared/BELL.WAV", 22000), c.followed);
    EXPECT_TRUE(fs::is_symlink(dir / "shared/BELL.WAV"));
    if (c.followed) {
      EXPECT_EQ(fs::file_size(dir / "target.txt"), 94u);
    } else {
      EXPECT_EQ(Message(), "File I/O Error");
      EXPECT_EQ(ReadFile(dir / "target.txt"), target);
      EXPECT_EQ(NamesIn(dir / "shared"), (std::vector<std::string>{"BELL.WAV", "bell.raw"}));
    }
  }
}

// A link that may not be followed for writing still leads a reader to the source: the output
// must take the guard name, never the source's place.
TEST_F(ConversionTest, ALinkToTheSourceThatMayNotBeFollowedStillTakesTheGuardName) {
  fs::create_directory(dir / "shared");
  std::vector<std::byte> samples = PatternBytes(50);
  WriteFile(dir / "shared/bell.raw", samples);
  fs::create_symlink("bell.raw", dir / "shared/BELL.WAV");
  if (::lchown((dir / "shared/BELL.WAV").c_str(), 54321, static_cast<gid_t>(-1)) != 0) {
    GTEST_SKIP() << "no other user can own a link here";
  }
  ASSERT_EQ(::chmod((dir / "shared").c_str(), 01777), 0);

  ASSERT_TRUE(Convert("shared/bell.raw", "shared/BELL.WAV", 22000));
  EXPECT_EQ(ReadFile(dir / "shared/BEL1.WAV"), Concat(ExpectedHeader(50, 22000), samples));
  EXPECT_EQ(ReadFile(dir / "shared/bell.raw"), samples);
  EXPECT_TRUE(fs::is_symlink(dir / "shared/BELL.WAV"));
}

// Where the file system cannot make an unnamed file, a hidden named one serves.
TEST_F(ConversionTest, ConvertsWhereNoUnnamedFileCanBeMade) {
  std::vector<std::byte> samples = PatternBytes(70000);
  WriteFile(dir / "BELL.RAW", samples);
  calls.unnamedFiles = false;
  ASSERT_TRUE(Convert("BELL.RAW", "BELL.WAV", 22000));
  EXPECT_EQ(ReadFile(dir / "BELL.WAV"), Concat(ExpectedHeader(70000, 22000), samples));
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"BELL.RAW", "BELL.WAV"}));
}

// A conversion that must replace nothing (as --no-clobber asks) fails instead of replacing what
// appeared during its copy, whether its file was to be linked into place or renamed from a part.
TEST_F(ConversionTest, ThatReplacesNothingKeepsAnEntryMadeDuringItsCopy) {
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named part");
    WriteFile(dir / "bell.raw", PatternBytes(100000));
    fs::remove(dir / "BELL.WAV");
    ConversionResult<PreparedConversion> conversion =
        PrepareConversion(directories, (dir / "bell.raw").string(), (dir / "BELL.WAV").string(),
                          SampleEncoding::Unsigned);
    ASSERT_TRUE(conversion);
    conversion->replaceNothing = true;
    // Another program makes the destination while the copy runs.
    std::string appearing = (dir / "BELL.WAV").string();
    calls.unnamedFiles = unnamed;
    calls.onDestination = [&appearing](std::size_t&) {
      if (!appearing.empty()) WriteFile(std::exchange(appearing, {}), PatternBytes(7, 3));
      return 0;
    };
    ConversionOutcome done = CompleteConversion(*conversion, 22000);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.Error().code, ceIoError);
    EXPECT_EQ(ReadFile(dir / "BELL.WAV"), PatternBytes(7, 3));
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"BELL.WAV", "bell.raw"}));
  }
}

// Each failure comes back from the step that failed with that step's path and the system's code
// and reason, not the paths the caller gave: the report names the directory that is missing, the
// file a link leads to. What the program found itself has a code of its own.
TEST_F(ConversionTest, AFailureCarriesThePathOfTheStepThatFailed) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> make;
    const char* destination;
    ConversionError code;
    const char* failedPath;  // within the directory
    std::error_code cause;
  };
  const Case cases[] = {
      {"missing source", [](const TempDir&) {}, "BELL.WAV", ceCannotOpen, "bell.raw",
       std::error_code(ENOENT, std::generic_category())},
      {"source is a directory", [](const TempDir& d) { fs::create_directory(d / "bell.raw"); },
       "BELL.WAV", ceCannotOpen, "bell.raw", std::error_code(EISDIR, std::generic_category())},
      {"missing output directory", [](const TempDir& d) { WriteFile(d / "bell.raw", {}); },
       "NOWHERE/BELL.WAV", ceIoError, "NOWHERE/", std::error_code(ENOENT, std::generic_category())},
      {"output is a directory",
       [](const TempDir& d) {
         WriteFile(d / "bell.raw", {});
         fs::create_directory(d / "BELL.WAV");
       },
       "BELL.WAV", ceIoError, "BELL.WAV", std::error_code(EISDIR, std::generic_category())},
      {"output links to a FIFO",
       [](const TempDir& d) {
         WriteFile(d / "bell.raw", {});
         ASSERT_EQ(::mkfifo((d / "PIPE").c_str(), 0600), 0);
         fs::create_symlink("PIPE", d / "BELL.WAV");
       },
       "BELL.WAV", ceIoError, "PIPE", Finding::NotRegularFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir each;
    c.make(each);
    ConversionResult<PreparedConversion> prepared = PrepareConversion(
        directories, (each / "bell.raw").string(), (each / c.destination).string());
    std::optional<ConversionFailure> failure;
    if (!prepared) {
      failure = prepared.Error();
    } else if (ConversionOutcome done = CompleteConversion(*prepared, 22000); !done) {
      failure = done.Error();
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, c.code);
    EXPECT_EQ(failure->cause.path, (each / c.failedPath).string());
    EXPECT_EQ(failure->cause.code, c.cause);
    EXPECT_EQ(failure->cause.reason, c.cause.message());
    EXPECT_EQ(GetConversionError(), ceSuccess);
  }
}

// A conversion in a child process, stalled midway through its copy, then stopped by a signal.
struct StopCase {
  const char* name;
  int signal;
  bool unnamed;  // the file system makes unnamed files; else a hidden named one stands in
  CopyPath path = CopyPath::Spliced;
  bool replacing = true;  // an earlier output stands; else the output is new, its room reserved
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

// A conversion in a child process, stalled midway through its copy with its part written; -1
// when the child never stalls.
pid_t StartStalledConversion(const fs::path& source, const fs::path& destination, CopyPath path,
                             bool unnamed) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  pid_t child = ::fork();
  if (child == 0) {
    InstallInterruptCleanup();
    HookedCalls stalling;
    stalling.Take(path);
    stalling.unnamedFiles = unnamed;
    // The third call into the destination stalls, once the header and some samples are written.
    int destinationCalls = 0;
    stalling.onDestination = [&destinationCalls, &ready](std::size_t&) {
      if (++destinationCalls < 3) return 0;
      char stalled = 1;
      // Untold, the parent would wait for a stall that never comes: it sees this child end.
      if (::write(ready[1], &stalled, 1) != 1) ::_exit(1);
      for (;;) ::pause();
    };
    DirectorySnapshot directories({}, stalling);
    ConvertSoundFile(directories, source.string(), destination.string(), 22000);
    ::_exit(0);
  }
  // Only the child's end left open: a child that never stalls ends the read.
  ::close(ready[1]);
  char byte = 0;
  bool stalled = ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  return stalled ? child : -1;
}

class StoppedConversionTest : public ConversionTest,
                              public testing::WithParamInterface<StopCase> {};

TEST_P(StoppedConversionTest, LeavesNoDebrisAndTheEarlierOutputAsItWas) {
  const StopCase& c = GetParam();
  std::vector<std::byte> earlier = PatternBytes(33, 9);
  WriteFile(dir / "BELL.RAW", PatternBytes(3000000));
  if (c.replacing) WriteFile(dir / "BELL.WAV", earlier);
  pid_t child = StartStalledConversion(dir / "BELL.RAW", dir / "BELL.WAV", c.path, c.unnamed);
  ASSERT_GT(child, 0);
  // Midway, an unnamed file is invisible; a named one is there, hidden.
  EXPECT_EQ(dir.Names().size(), (c.replacing ? 2u : 1u) + (c.unnamed ? 0u : 1u));
  ::kill(child, c.signal);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);

  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal);
  if (c.replacing) {
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"BELL.RAW", "BELL.WAV"}));
    EXPECT_EQ(ReadFile(dir / "BELL.WAV"), earlier);
  } else {
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"BELL.RAW"});
  }
}

// A named file cannot be removed by a process that SIGKILL ends; an unnamed one never had a name.
const StopCase kStopCases[] = {
    {"Ctrl+C", SIGINT, true},
    {"kill", SIGTERM, true},
    {"hang-up", SIGHUP, true},
    {"broken pipe", SIGPIPE, true},
    {"kill -9", SIGKILL, true},
    {"Ctrl+C, named", SIGINT, false},
    {"kill, named", SIGTERM, false},
    {"hang-up, named", SIGHUP, false},
    {"broken pipe, named", SIGPIPE, false},
    {"Ctrl+C, through blocks", SIGINT, true, CopyPath::Refused},
    {"kill, through blocks", SIGTERM, true, CopyPath::Refused},
    {"kill -9, through blocks", SIGKILL, true, CopyPath::Refused},
    {"Ctrl+C, named, through blocks", SIGINT, false, CopyPath::Refused},
    {"kill, named, through blocks", SIGTERM, false, CopyPath::Refused},
    {"Ctrl+C, new output", SIGINT, true, CopyPath::Spliced, false},
    {"kill -9, new output", SIGKILL, true, CopyPath::Spliced, false},
    {"kill, named, new output", SIGTERM, false, CopyPath::Spliced, false},
    {"Ctrl+C, named, new output, through blocks", SIGINT, false, CopyPath::Refused, false},
};
INSTANTIATE_TEST_SUITE_P(Signals, StoppedConversionTest, testing::ValuesIn(kStopCases));

// Where no unnamed file can be made: through the seam, or on a real FUSE mount, which offers none.
struct PartPlace {
  const char* name;
  bool fuse;
};

void PrintTo(const PartPlace& c, std::ostream* os) { *os << c.name; }

bool IsPart(const std::string& name) {
  return name.starts_with(".quavermill-") && name.ends_with(".part");
}

// A part that kill -9 left is removed by the next conversion into its directory, and only a part
// whose writer is gone.
class LeftoverPartTest : public ConversionTest, public testing::WithParamInterface<PartPlace> {
 protected:
  void SetUp() override {
    ConversionTest::SetUp();
    place = dir.path();
    if (GetParam().fuse) {
      mount.emplace(dir.path());
      if (!mount->IsMounted()) GTEST_SKIP() << "no FUSE mount can be made here";
      place = mount->path();
    }
    WriteFile(place / "BELL.RAW", PatternBytes(3000000));
    WriteFile(place / "BELL.WAV", earlier);
    WriteFile(place / "GONG.RAW", PatternBytes(500, 4));
  }

  // FUSE makes no unnamed file when asked; elsewhere the calls refuse to.
  bool AsksForUnnamedFiles() const { return GetParam().fuse; }
  bool ConvertHere(const std::string& source, const std::string& destination) {
    return ConvertHere(directories, source, destination);
  }
  bool ConvertHere(DirectorySnapshot& snapshot, const std::string& source,
                   const std::string& destination) {
    calls.unnamedFiles = AsksForUnnamedFiles();
    return ConvertSoundFile(snapshot, (place / source).string(), (place / destination).string(),
                            22000);
  }
  std::vector<std::string> Parts() const {
    std::vector<std::string> parts = NamesIn(place);
    std::erase_if(parts, [](const std::string& name) { return !IsPart(name); });
    return parts;
  }
  void ExpectOnly(const std::vector<std::string>& names) const {
    EXPECT_EQ(NamesIn(place), names);
    EXPECT_EQ(ReadFile(place / "BELL.WAV"), earlier);
  }

  std::vector<std::byte> earlier = PatternBytes(33, 9);
  std::optional<FuseMount> mount;
  fs::path place;
};

TEST_P(LeftoverPartTest, APartThatKillLeftIsRemovedByTheNextConversion) {
  pid_t writer = StartStalledConversion(place / "BELL.RAW", place / "BELL.WAV", CopyPath::Spliced,
                                        AsksForUnnamedFiles());
  ASSERT_GT(writer, 0);
  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
  ASSERT_EQ(Parts().size(), 1u);

  ASSERT_TRUE(ConvertHere("GONG.RAW", "GONG.WAV"));
  ExpectOnly({"BELL.RAW", "BELL.WAV", "GONG.RAW", "GONG.WAV"});
}

TEST_P(LeftoverPartTest, APartStillBeingWrittenIsLeftToItsWriter) {
  pid_t writer = StartStalledConversion(place / "BELL.RAW", place / "BELL.WAV", CopyPath::Spliced,
                                        AsksForUnnamedFiles());
  ASSERT_GT(writer, 0);
  std::vector<std::string> parts = Parts();
  ASSERT_EQ(parts.size(), 1u);

  EXPECT_TRUE(ConvertHere("GONG.RAW", "GONG.WAV"));
  EXPECT_EQ(Parts(), parts);
  ::kill(writer, SIGTERM);
  ::waitpid(writer, nullptr, 0);
  ExpectOnly({"BELL.RAW", "BELL.WAV", "GONG.RAW", "GONG.WAV"});
}

// A writer may be out of sight (in another pid namespace, on another machine) and still hold its
// part's lock; and a name that merely looks like a part is someone else's file.
TEST_P(LeftoverPartTest, OnlyAnAbandonedPartIsRemoved) {
  std::string ended = std::to_string(EndedProcessId());
  std::string living = std::to_string(::getppid());
  std::string abandoned = ".quavermill-" + ended + "-0.part";
  std::string locked = ".quavermill-" + ended + "-1.part";
  const std::string kept[] = {
      locked,
      ".quavermill-" + living + "-0.part",
      ".quavermill-notes.part",
      ".quavermill-" + ended + "-2.part.old",
      ".quavermill-" + ended + "-x.part",
      "quavermill-" + ended + "-3.part",
  };
  WriteFile(place / abandoned, PatternBytes(10));
  for (const std::string& name : kept) WriteFile(place / name, PatternBytes(10));
  fs::create_directory(place / (".quavermill-" + ended + "-4.part"));
  UniqueFd lockedPart(::open((place / locked).c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(lockedPart.Get(), LOCK_EX | LOCK_NB), 0);

  ASSERT_TRUE(ConvertHere("GONG.RAW", "GONG.WAV"));
  std::vector<std::string> expected = {"BELL.RAW", "BELL.WAV", "GONG.RAW", "GONG.WAV",
                                       ".quavermill-" + ended + "-4.part"};
  expected.insert(expected.end(), std::begin(kept), std::end(kept));
  std::sort(expected.begin(), expected.end());
  ExpectOnly(expected);
}

// A writer alive at one conversion may be killed before the next: the window's next conversion into
// the directory sweeps it again, while a batch sweeps each directory once, so that it stays linear
// in one.
TEST_P(LeftoverPartTest, APartAbandonedSinceASweepIsRemovedByTheWindowsNextConversion) {
  struct Case {
    const char* owner;
    bool sweepEachDirectoryOnce;
    bool removed;
  };
  for (const Case& c : {Case{"window", false, true}, Case{"batch", true, false}}) {
    SCOPED_TRACE(c.owner);
    DirectorySnapshot snapshot({.sweepEachDirectoryOnce = c.sweepEachDirectoryOnce}, calls);
    ASSERT_TRUE(ConvertHere(snapshot, "GONG.RAW", "GONG.WAV"));
    std::string abandoned = ".quavermill-" + std::to_string(EndedProcessId()) + "-0.part";
    WriteFile(place / abandoned, PatternBytes(10));
    ASSERT_TRUE(ConvertHere(snapshot, "GONG.RAW", "GONG.WAV"));
    EXPECT_EQ(!fs::exists(place / abandoned), c.removed);
    fs::remove(place / abandoned);
  }
}

INSTANTIATE_TEST_SUITE_P(Places, LeftoverPartTest,
                         testing::Values(PartPlace{"NoUnnamedFiles", false},
                                         PartPlace{"FuseMount", true}),
                         [](const testing::TestParamInfo<PartPlace>& test) {
                           return test.param.name;
                         });

// As root: a replaced output stays the user's it was, in its group, with its mode, set-id bits
// and all, whichever way the new file was made.
TEST_F(ConversionTest, AReplacedOutputKeepsItsOwnerGroupAndMode) {
  if (!RunningAsRoot()) GTEST_SKIP() << "only root may give a file to another user";
  constexpr uid_t kOwner = 54321;
  constexpr gid_t kGroup = 54322;
  for (mode_t mode : {mode_t{0640}, mode_t{06755}}) {
    for (bool unnamed : {true, false}) {
      SCOPED_TRACE(testing::Message() << std::oct << mode << (unnamed ? " unnamed" : " named"));
      WriteFile(dir / "BELL.RAW", PatternBytes(50));
      WriteFile(dir / "BELL.WAV", PatternBytes(5000));
      ASSERT_EQ(::chown((dir / "BELL.WAV").c_str(), kOwner, kGroup), 0);
      ASSERT_EQ(::chmod((dir / "BELL.WAV").c_str(), mode), 0);
      calls.unnamedFiles = unnamed;

      ASSERT_TRUE(Convert("BELL.RAW", "BELL.WAV", 22000));
      struct stat info;
      ASSERT_EQ(::stat((dir / "BELL.WAV").c_str(), &info), 0);
      EXPECT_EQ(info.st_size, 94);
      EXPECT_EQ(info.st_uid, kOwner);
      EXPECT_EQ(info.st_gid, kGroup);
      EXPECT_EQ(info.st_mode & 07777, mode);
    }
  }
}

}  // namespace

}  // namespace quavermill
