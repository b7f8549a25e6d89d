/*
 * Checks how a sound file becomes an image in memory: a 44-byte header made for the requested
 * rate, then the file's samples. A test writes a file into a temporary directory, loads it through
 * the fixture, and compares the image's bytes or the conversion error left behind. Reads pass
 * through a replaceable hook, so a test can record them, fail one or shrink the file during a
 * load. The conversion error outlives a single load, so it must be clear when a test begins and is
 * taken when it ends.
 */
#include "engine/sound_image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "engine/conversion_error.h"
#include "platform/directories/directory_snapshot.h"
#include "test_support.h"

namespace quavermill {

namespace fs = std::filesystem;

namespace {

// The system's calls, but for reads, which a test may watch or change.
class ReadsOfTheTest : public FileCalls {
 public:
  // While empty, reads go to the system. A hook that captures a test's locals by reference must
  // not be called after that test's body returns.
  std::function<ssize_t(int fd, void* buffer, std::size_t count)> read;

  ssize_t Read(int fd, void* buffer, std::size_t count) override {
    return read ? read(fd, buffer, count) : FileCalls::Read(fd, buffer, count);
  }
};

class SoundImageTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(GetConversionError(), ceSuccess); }
  void TearDown() override { TakeConversionMessage(); }

  std::optional<SoundImage> Load(const std::string& name, std::int32_t rate) {
    return LoadSoundImage(directories, (dir / name).string(), rate);
  }
  static std::vector<std::byte> Bytes(const SoundImage& image) {
    return {image.data().begin(), image.data().end()};
  }

  TempDir dir;
  ReadsOfTheTest calls;
  // Declared after calls because its initializer uses it, and members are built in declaration
  // order.
  DirectorySnapshot directories{{}, calls};
};

struct PieceCase {
  const char* name;
  std::size_t length;
  // Expected reads in order, as offset into the image and byte count.
  std::vector<std::pair<std::size_t, std::size_t>> reads;
};

// Lets GoogleTest print a case by name instead of dumping the struct's raw bytes.
void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.name; }

class SoundImagePieceTest : public SoundImageTest, public testing::WithParamInterface<PieceCase> {};

// Where the image lies is known only once it is returned, so reads are recorded by address.
TEST_P(SoundImagePieceTest, ReadsStraightIntoTheImageWithinAlignedStretches) {
  const PieceCase& c = GetParam();
  std::vector<std::byte> samples = PatternBytes(c.length, 7);
  WriteFile(dir / "SOUND.RAW", samples);
  std::vector<std::pair<std::uintptr_t, std::size_t>> addressesAndLengths;
  calls.read = [&](int fd, void* buffer, std::size_t count) {
    addressesAndLengths.emplace_back(reinterpret_cast<std::uintptr_t>(buffer), count);
    return ::read(fd, buffer, count);
  };
  std::optional<SoundImage> image = Load("SOUND.RAW", 11000);
  ASSERT_TRUE(image);
  EXPECT_EQ(Bytes(*image), Concat(ExpectedHeader(c.length, 11000), samples));

  std::vector<std::pair<std::size_t, std::size_t>> reads;
  auto start = reinterpret_cast<std::uintptr_t>(image->data().data());
  // The subtraction is unsigned, so a read into a buffer below the image wraps to a huge offset
  // and fails the comparison.
  for (auto [address, length] : addressesAndLengths) reads.emplace_back(address - start, length);
  EXPECT_EQ(reads, c.reads);
}

// The header takes 44 bytes, so the first read is at most 32768 - 44 = 32724 bytes, and later ones
// start at multiples of 32768. With 32725 samples, the last byte is read alone at offset 32768.
INSTANTIATE_TEST_SUITE_P(
    PieceBoundaries, SoundImagePieceTest,
    testing::Values(
        PieceCase{"Shortest", 10, {{44, 10}}}, PieceCase{"OnePiece", 32724, {{44, 32724}}},
        PieceCase{"OneByteOver", 32725, {{44, 32724}, {32768, 1}}},
        PieceCase{"TwoFullPieces", 32724 + 32768, {{44, 32724}, {32768, 32768}}},
        PieceCase{"ThreePieces", 32724 + 32768 + 1, {{44, 32724}, {32768, 32768}, {65536, 1}}}),
    [](const testing::TestParamInfo<PieceCase>& test) { return test.param.name; });

TEST_F(SoundImageTest, TooShortLoadsNothingAndReportsNothing) {
  WriteFile(dir / "NINE.RAW", PatternBytes(9));
  WriteFile(dir / "EMPTY.RAW", {});
  // 44 header bytes leave 9 for samples, one short of the 10 that load; 30 bytes don't even hold a
  // header.
  WriteFile(dir / "HEADER53.WAV", PatternBytes(53));
  WriteFile(dir / "HEADER30.WAV", PatternBytes(30));
  for (const char* name : {"NINE.RAW", "EMPTY.RAW", "HEADER53.WAV", "HEADER30.WAV"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Load(name, 22000));
    EXPECT_EQ(GetConversionError(), ceSuccess);
  }
}

TEST_F(SoundImageTest, HeaderBearingFileHasItsHeaderReplacedWhateverTheCase) {
  std::vector<std::byte> body = PatternBytes(10, 3);
  // The stored rate differs from the 5500 asked for below, so a header kept from the file would
  // show.
  std::vector<std::byte> file = Concat(ExpectedHeader(10, 44100), body);
  WriteFile(dir / "BELL.WAV", file);
  WriteFile(dir / "bell.wav", file);
  for (const char* name : {"BELL.WAV", "bell.wav"}) {
    SCOPED_TRACE(name);
    std::optional<SoundImage> image = Load(name, 5500);
    ASSERT_TRUE(image);
    EXPECT_EQ(Bytes(*image), Concat(ExpectedHeader(10, 5500), body));
  }
}

TEST_F(SoundImageTest, ReadOnlyFileLoads) {
  WriteFile(dir / "BELL.RAW", PatternBytes(100));
  fs::permissions(dir / "BELL.RAW", fs::perms::owner_read);
  EXPECT_TRUE(Load("BELL.RAW", 22000));
}

TEST_F(SoundImageTest, FilesThatCannotBeOpened) {
  fs::create_directory(dir / "FOLDER");
  for (const char* name : {"MISSING.RAW", "FOLDER"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Load(name, 22000));
    // Taking the message on each pass keeps one name's error from standing in for the next.
    EXPECT_EQ(TakeConversionMessage(), std::string("Unable to Open Sound File"));
  }
}

TEST_F(SoundImageTest, SoundTooLargeForAnImageIsNoMemory) {
  { std::ofstream sparse(dir / "HUGE.RAW"); }
  // Resizing sets a length of 2147483648, one past the largest signed 32-bit value, without
  // writing that data.
  fs::resize_file(dir / "HUGE.RAW", std::uintmax_t{1} << 31);
  EXPECT_FALSE(Load("HUGE.RAW", 22000));
  EXPECT_EQ(TakeConversionMessage(), std::string("Not Enough Memory to Load Sound File"));
}

TEST_F(SoundImageTest, FailedReadIsIoErrorAndNoImage) {
  WriteFile(dir / "BELL.RAW", PatternBytes(50000));
  int readCalls = 0;
  calls.read = [&](int fd, void* buffer, std::size_t count) -> ssize_t {
    // Of 50000 bytes the first read takes 32724, so the failure strikes with the image partly
    // filled.
    if (++readCalls == 2) {
      errno = EIO;
      return -1;
    }
    return ::read(fd, buffer, count);
  };
  EXPECT_FALSE(Load("BELL.RAW", 22000));
  EXPECT_GE(readCalls, 2) << "the failing read never came";
  EXPECT_EQ(TakeConversionMessage(), std::string("File I/O Error"));
}

TEST_F(SoundImageTest, FileThatEndsEarlyIsIoError) {
  WriteFile(dir / "BELL.RAW", PatternBytes(5000));
  std::string shrinking = (dir / "BELL.RAW").string();
  // The cut comes after opening but before any byte is read, so only 100 of the 5000 bytes remain;
  // repeating it on later reads changes nothing.
  calls.read = [&](int fd, void* buffer, std::size_t count) {
    // Unshortened, the file would load whole and the test would not show what it means to.
    if (::truncate(shrinking.c_str(), 100) != 0) ADD_FAILURE() << "truncate: " << errno;
    return ::read(fd, buffer, count);
  };
  EXPECT_FALSE(Load("BELL.RAW", 22000));
  EXPECT_EQ(TakeConversionMessage(), std::string("File I/O Error"));
}

}  // namespace

}  // namespace quavermill
