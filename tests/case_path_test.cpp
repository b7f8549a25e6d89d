#include "platform/directories/case_path.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <tuple>

#include "platform/directories/directory_snapshot.h"
#include "test_support.h"

namespace quavermill {

namespace fs = std::filesystem;

namespace {

class CasePathTest : public testing::Test {
 protected:
  std::optional<std::string> Existing(const std::string& relative) {
    return ResolveExistingPath(snapshot, (dir / relative).string());
  }
  std::optional<std::string> Creation(const std::string& relative) {
    Result<CreationPath> found = FindCreationPath(snapshot, (dir / relative).string());
    if (!found) return std::nullopt;
    return found->path;
  }
  std::string In(const std::string& relative) { return (dir / relative).string(); }

  TempDir dir;
  DirectorySnapshot snapshot;
};

TEST_F(CasePathTest, ExactSpellingWinsOverOtherCases) {
  fs::create_directory(dir / "Sounds");
  WriteFile(dir / "Sounds/bell.raw", {});
  WriteFile(dir / "Sounds/Bell.raw", {});

  EXPECT_EQ(Existing("Sounds/bell.raw"), In("Sounds/bell.raw"));
  // Without an exact entry, the first match in byte order ("B" sorts before "b").
  EXPECT_EQ(Existing("SOUNDS/BELL.RAW"), In("Sounds/Bell.raw"));
}

TEST_F(CasePathTest, ATrailingSlashStaysSoThatOnlyADirectoryIsNamed) {
  fs::create_directory(dir / "Sounds");
  WriteFile(dir / "Sounds/bell.raw", {});
  EXPECT_EQ(Existing("SOUNDS/"), In("Sounds/"));
  EXPECT_EQ(Existing("SOUNDS/BELL.RAW/"), In("Sounds/bell.raw/"));
  EXPECT_EQ(Existing("SOUNDS"), In("Sounds"));
}

TEST_F(CasePathTest, MissingComponentResolvesToNothing) {
  fs::create_directory(dir / "Sounds");
  EXPECT_EQ(Existing("SOUNDS/NONE.RAW"), std::nullopt);
  EXPECT_EQ(Existing("NONE/BELL.RAW"), std::nullopt);
}

TEST_F(CasePathTest, CreationTakesAMatchingEntryOrTheNameAsGiven) {
  fs::create_directory(dir / "Sounds");
  WriteFile(dir / "Sounds/bell.wav", {});

  EXPECT_EQ(Creation("SOUNDS/BELL.WAV"), In("Sounds/bell.wav"));
  EXPECT_EQ(Creation("SOUNDS/GONG.WAV"), In("Sounds/GONG.WAV"));
  EXPECT_EQ(Creation("MISSING/GONG.WAV"), std::nullopt);
  EXPECT_EQ(Creation("SOUNDS/"), std::nullopt);
}

// What ".." would step back over: the link itself, found whatever its case, with its target as
// stored; a link further up the path is followed.
TEST_F(CasePathTest, LooksUpAnEntryWithoutFollowingItsLastLink) {
  fs::create_directories(dir / "store/sub");
  WriteFile(dir / "store/bell.raw", {});
  fs::create_directory_symlink("store", dir / "link");
  fs::create_symlink(In("store/bell.raw"), dir / "to-file");
  using Kind = PathEntry::Kind;
  const std::tuple<std::string, Kind, std::string> cases[] = {
      {"link", Kind::SymbolicLink, "store"},
      {"LINK", Kind::SymbolicLink, "store"},
      {"to-file", Kind::SymbolicLink, In("store/bell.raw")},
      {"LINK/SUB", Kind::Directory, ""},
      {"store", Kind::Directory, ""},
      {"Store/Bell.Raw", Kind::Other, ""},
      {"none", Kind::Missing, ""},
      {"none/sub", Kind::Missing, ""},
  };
  for (const auto& [relative, kind, target] : cases) {
    PathEntry entry = LookUpEntry(snapshot, In(relative));
    EXPECT_EQ(entry.kind, kind) << relative;
    EXPECT_EQ(entry.linkTarget, target) << relative;
  }
}

// The directory is read once for many names, and read again once it has changed.
TEST_F(CasePathTest, TheKeptIndexFollowsChangesToTheDirectory) {
  WriteFile(dir / "bell.raw", {});
  EXPECT_EQ(Existing("BELL.RAW"), In("bell.raw"));
  EXPECT_EQ(Existing("GONG.RAW"), std::nullopt);
  // Past the file system's clock tick, so that the change shows in the directory's time.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  WriteFile(dir / "gong.raw", {});
  EXPECT_EQ(Existing("GONG.RAW"), In("gong.raw"));
  fs::remove(dir / "bell.raw");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  WriteFile(dir / "Bell.raw", {});
  EXPECT_EQ(Existing("BELL.RAW"), In("Bell.raw"));

  // What the program makes itself is known at once.
  WriteFile(dir / "BELL.WAV", {});
  snapshot.NoteNewEntry(In("BELL.WAV"), false);
  EXPECT_EQ(Creation("bell.wav"), In("BELL.WAV"));
}

}  // namespace

}  // namespace quavermill
