#include "platform/case_path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

class CasePathTest : public testing::Test {
 protected:
  std::optional<std::string> Existing(const std::string& relative) {
    return ResolveExistingPath((dir / relative).string());
  }
  std::optional<std::string> Creation(const std::string& relative) {
    return ResolveCreationPath((dir / relative).string());
  }
  std::string In(const std::string& relative) { return (dir / relative).string(); }

  TempDir dir;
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

}  // namespace
