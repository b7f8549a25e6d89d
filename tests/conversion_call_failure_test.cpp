#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/prepared_conversion.h"
#include "platform/directories/directory_snapshot.h"
#include "platform/system/failure.h"
#include "platform/system/file_calls.h"
#include "test_support.h"

namespace quavermill {

namespace fs = std::filesystem;

namespace {

// A splice is the source's from the file into the pipe, the output's from the pipe into the file.
enum class Call {
  Read,
  SourceSplice,
  Write,
  Splice,
  Open,
  OpenAt,
  Fallocate,
  Close,
  Fchown,
  Fchmod,
  Link,
  Rename,
  Unlink
};

const char* NameOf(Call call) {
  constexpr const char* kNames[] = {"read",      "splice from the source",
                                    "write",     "splice",
                                    "open",      "openat",
                                    "fallocate", "close",
                                    "fchown",    "fchmod",
                                    "link",      "rename",
                                    "unlink"};
  return kNames[static_cast<int>(call)];
}

// What the system answers when each call fails for want of room or of the device, as it does.
int ErrorOf(Call call) {
  switch (call) {
    case Call::Read:
    case Call::SourceSplice:
    case Call::Splice:
    case Call::Close:
    case Call::Unlink:
      return EIO;
    case Call::Open:
    case Call::OpenAt:
      return EMFILE;
    case Call::Fchown:
    case Call::Fchmod:
      return EPERM;
    case Call::Write:
    case Call::Fallocate:
    case Call::Link:
    case Call::Rename:
      return ENOSPC;
  }
  return EIO;
}

// What a file system or a user's privileges refuse, which sets the road a conversion takes.
enum Refusal : unsigned {
  kNothing = 0,
  kUnnamedFiles = 1,       // as FUSE
  kRenameNoReplace = 2,    // as a FUSE mount of FAT
  kLinks = 4,              // as FAT
  kLinksByDescriptor = 8,  // as to a user without the privilege
};

// The system's calls, each counted, one of them failed, along with the refusals of a file system.
class CallsFailedInTurn : public FileCalls {
 public:
  unsigned refused = kNothing;
  int failing = -1;  // the call, counted from 0, that fails; none if negative
  std::vector<Call> made;

  ssize_t Read(int fd, void* buffer, std::size_t count) override {
    if (int error = Fails(Call::Read)) return FailWith(error);
    return FileCalls::Read(fd, buffer, count);
  }
  ssize_t Write(int fd, const void* buffer, std::size_t count) override {
    if (int error = Fails(Call::Write)) return FailWith(error);
    return FileCalls::Write(fd, buffer, count);
  }
  ssize_t Splice(int in, loff_t* offsetIn, int out, loff_t* offsetOut, std::size_t count,
                 unsigned flags) override {
    bool fromSource = IsPipe(out);
    if (int error = Fails(fromSource ? Call::SourceSplice : Call::Splice)) return FailWith(error);
    return FileCalls::Splice(in, offsetIn, out, offsetOut, count, flags);
  }
  int Open(const char* path, int flags, mode_t mode) override {
    if (int error = Fails(Call::Open)) return FailWith(error);
    if ((refused & kUnnamedFiles) && (flags & O_TMPFILE) == O_TMPFILE) {
      return FailWith(EOPNOTSUPP);
    }
    return FileCalls::Open(path, flags, mode);
  }
  int OpenAt(int directoryFd, const char* name, int flags) override {
    if (int error = Fails(Call::OpenAt)) return FailWith(error);
    return FileCalls::OpenAt(directoryFd, name, flags);
  }
  int Fallocate(int fd, int mode, off_t offset, off_t length) override {
    if (int error = Fails(Call::Fallocate)) return FailWith(error);
    return FileCalls::Fallocate(fd, mode, offset, length);
  }
  // The descriptor is gone whatever close answers.
  int Close(int fd) override {
    int error = Fails(Call::Close);
    int closed = FileCalls::Close(fd);
    return error ? FailWith(error) : closed;
  }
  int Fchown(int fd, uid_t owner, gid_t group) override {
    if (int error = Fails(Call::Fchown)) return FailWith(error);
    return FileCalls::Fchown(fd, owner, group);
  }
  int Fchmod(int fd, mode_t mode) override {
    if (int error = Fails(Call::Fchmod)) return FailWith(error);
    return FileCalls::Fchmod(fd, mode);
  }
  int LinkAt(int fromDirectoryFd, const char* from, int toDirectoryFd, const char* to,
             int flags) override {
    if (int error = Fails(Call::Link)) return FailWith(error);
    if (refused & kLinks) return FailWith(EPERM);
    if ((refused & kLinksByDescriptor) && (flags & AT_EMPTY_PATH)) {
      return FailWith(ENOENT);
    }
    return FileCalls::LinkAt(fromDirectoryFd, from, toDirectoryFd, to, flags);
  }
  int RenameAt(const char* from, const char* to, unsigned flags) override {
    if (int error = Fails(Call::Rename)) return FailWith(error);
    if ((refused & kRenameNoReplace) && (flags & RENAME_NOREPLACE)) {
      return FailWith(EINVAL);
    }
    return FileCalls::RenameAt(from, to, flags);
  }
  int UnlinkAt(int directoryFd, const char* name, int flags) override {
    if (int error = Fails(Call::Unlink)) return FailWith(error);
    return FileCalls::UnlinkAt(directoryFd, name, flags);
  }

 private:
  int Fails(Call call) {
    made.push_back(call);
    return static_cast<int>(made.size()) - 1 == failing ? ErrorOf(call) : 0;
  }
};

// A road that a conversion takes to put its output in place.
struct Road {
  const char* name;
  bool replacing;       // an earlier output stands at the destination
  bool replaceNothing;  // as --no-clobber asks
  unsigned refused;
  // Calls that tell that the road was taken; with an openat, the sweep of leftover parts.
  std::vector<Call> shows;
};

void PrintTo(const Road& road, std::ostream* os) { *os << road.name; }

const Road kRoads[] = {
    {"NewOutput", false, false, kNothing, {Call::Link}},
    {"NewOutputNamedThroughProc", false, false, kLinksByDescriptor, {Call::Link, Call::Link}},
    {"ReplacedOutput",
     true,
     false,
     kNothing,
     {Call::Fchown, Call::OpenAt, Call::Unlink, Call::Link, Call::Rename}},
    {"NoClobber", false, true, kNothing, {Call::Link}},
    {"NamedPart", true, false, kUnnamedFiles, {Call::OpenAt, Call::Fchown, Call::Rename}},
    {"NamedPartNoClobber",
     false,
     true,
     kUnnamedFiles | kRenameNoReplace,
     {Call::OpenAt, Call::Rename, Call::Link, Call::Unlink}},
    {"Claim",
     false,
     true,
     kUnnamedFiles | kRenameNoReplace | kLinks,
     {Call::OpenAt, Call::Rename, Call::Link, Call::Rename}},
};

class ConversionCallFailureTest : public testing::TestWithParam<Road> {
 protected:
  void SetUp() override {
    WriteFile(dir / "BELL.RAW", samples);
    Reset();
  }

  // The directory as it was before the conversion.
  void Reset() {
    WriteFile(dir / abandoned, PatternBytes(10));
    fs::remove(dir / "BELL.WAV");
    if (!GetParam().replacing) return;
    WriteFile(dir / "BELL.WAV", earlier);
    fs::permissions(dir / "BELL.WAV",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  }

  ConversionOutcome Convert(CallsFailedInTurn& calls) {
    const Road& road = GetParam();
    calls.refused = road.refused;
    DirectorySnapshot directories({.watch = false}, calls);
    ConversionResult<PreparedConversion> conversion =
        PrepareConversion(directories, (dir / "BELL.RAW").string(), (dir / "BELL.WAV").string());
    if (!conversion) return conversion.Error();
    conversion->replaceNothing = road.replaceNothing;
    return CompleteConversion(*conversion, 22000);
  }

  // The names in the directory but the abandoned part, which a failed sweep may leave.
  std::vector<std::string> NamesBesideTheAbandoned() const {
    std::vector<std::string> names = dir.Names();
    std::erase(names, abandoned);
    return names;
  }

  TempDir dir;
  // A part that kill -9 left, which a conversion that writes a hidden name sweeps first.
  std::string abandoned = ".quavermill-" + std::to_string(EndedProcessId()) + "-0.part";
  std::vector<std::byte> samples = PatternBytes(300000, 5);
  std::vector<std::byte> earlier = PatternBytes(33, 9);
};

// However a call fails, the conversion either ends as it would have (a call whose failure only
// costs speed or a kept owner) or fails with that call's reason, the earlier output whole and
// nothing left beside it.
TEST_P(ConversionCallFailureTest, EachCallFailedInTurnLeavesNothingLost) {
  const Road& road = GetParam();
  CallsFailedInTurn counting;
  ASSERT_TRUE(Convert(counting));
  for (Call call : road.shows) {
    ASSERT_NE(std::count(counting.made.begin(), counting.made.end(), call), 0)
        << "the road was not taken: no " << NameOf(call);
  }
  if (std::count(road.shows.begin(), road.shows.end(), Call::OpenAt) != 0) {
    EXPECT_FALSE(fs::exists(dir / abandoned)) << "the sweep did not remove the abandoned part";
  }
  std::vector<std::string> withOutput = {"BELL.RAW", "BELL.WAV"};
  std::vector<std::string> before =
      road.replacing ? withOutput : std::vector<std::string>{"BELL.RAW"};

  for (int failing = 0; failing < static_cast<int>(counting.made.size()); ++failing) {
    Call call = counting.made[static_cast<std::size_t>(failing)];
    SCOPED_TRACE(testing::Message() << "call " << failing << ", " << NameOf(call));
    Reset();
    CallsFailedInTurn calls;
    calls.failing = failing;
    ConversionOutcome done = Convert(calls);

    ASSERT_GT(calls.made.size(), static_cast<std::size_t>(failing)) << "the failure never came";
    if (done) {
      EXPECT_EQ(ReadFile(dir / "BELL.WAV"), Concat(ExpectedHeader(samples.size(), 22000), samples));
      EXPECT_EQ(NamesBesideTheAbandoned(), withOutput);
      continue;
    }
    EXPECT_EQ(done.Error().cause.code, std::error_code(ErrorOf(call), std::generic_category()));
    EXPECT_EQ(done.Error().cause.reason, ReasonOf(ErrorOf(call)));
    // Bytes that could not be taken from the source are the source's failure, which its caller
    // names; any other names the path it failed on.
    if (call != Call::Read && call != Call::SourceSplice) {
      EXPECT_FALSE(done.Error().cause.path.empty());
    }
    if (road.replacing) {
      EXPECT_EQ(ReadFile(dir / "BELL.WAV"), earlier);
    }
    EXPECT_EQ(NamesBesideTheAbandoned(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Roads, ConversionCallFailureTest, testing::ValuesIn(kRoads),
                         [](const testing::TestParamInfo<Road>& test) { return test.param.name; });

}  // namespace

}  // namespace quavermill
