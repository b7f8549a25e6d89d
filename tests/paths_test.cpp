#include "names/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "test_support.h"

namespace {

// Runs with a known current directory, restoring the one it found.
class PathsTest : public testing::Test {
 protected:
  void SetUp() override {
    saved = std::filesystem::current_path();
    std::filesystem::create_directories(dir / "sounds/old");
    std::filesystem::current_path(dir / "sounds");
    cwd = UpperCaseOf(std::filesystem::current_path().string());
  }
  void TearDown() override { std::filesystem::current_path(saved); }
  static std::string UpperCaseOf(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  }

  TempDir dir;
  std::filesystem::path saved;
  std::string cwd;
};

TEST_F(PathsTest, ExpandsAgainstTheCurrentDirectory) {
  const std::pair<std::string, std::string> cases[] = {
      {"bell.raw", cwd + "/BELL.RAW"},
      {"", cwd + "/"},
      {".", cwd},
      {"./old/../bell.raw", cwd + "/BELL.RAW"},
      {"old/", cwd + "/OLD/"},
      {"/tmp/x.snd", "/TMP/X.SND"},
      {"/../../a", "/A"},
      {"/a/..", "/"},
      {"//a///b", "/A/B"},
      {"/caf\xc3\xa9.raw", "/CAF\xc3\xa9.RAW"},
      {"take.v2.raw", cwd + "/TAKE.V2.RAW"},
      {".hidden", cwd + "/.HIDDEN"},
      {"..", UpperCaseOf(dir.path().string())},
      {"/..", "/"},
      {"/.", "/"},
      {"/sounds/./", "/SOUNDS/"},
  };
  for (const auto& [typed, expanded] : cases) EXPECT_EQ(ExpandPath(typed), expanded) << typed;
}

TEST_F(PathsTest, KeepsTheHostsLimits) {
  std::string longest(255, 'n');
  EXPECT_EQ(ExpandPath("/" + longest + "/x"), "/" + std::string(255, 'N') + "/X");
  EXPECT_EQ(ExpandPath("/" + longest + "n.raw"), "/" + std::string(255, 'N'));

  std::string deep;
  while (deep.size() < 5000) deep += "/" + std::string(200, 'd');
  std::string expanded = ExpandPath(deep);
  EXPECT_EQ(expanded.size(), 4095u);
  EXPECT_EQ(expanded, UpperCaseOf(deep.substr(0, 4095)));
}

TEST_F(PathsTest, SplitsAtTheLastSlashAndTheNamesLastDot) {
  struct Case {
    std::string path, directory, name, extension;
  };
  const Case cases[] = {
      {"/SOUNDS/BELL.SND", "/SOUNDS/", "BELL", ".SND"},
      {"/SOUNDS/BELL", "/SOUNDS/", "BELL", ""},
      {"/SOUNDS/TAKE.V2.RAW", "/SOUNDS/", "TAKE.V2", ".RAW"},
      {"/SOUNDS/.HIDDEN", "/SOUNDS/", ".HIDDEN", ""},
      {"/MY.SAMPLES/BELL", "/MY.SAMPLES/", "BELL", ""},
      {"/SOUNDS/", "/SOUNDS/", "", ""},
  };
  for (const Case& c : cases) {
    PathParts parts = SplitPath(c.path);
    EXPECT_EQ(parts.directory, c.directory) << c.path;
    EXPECT_EQ(parts.name, c.name) << c.path;
    EXPECT_EQ(parts.extension, c.extension) << c.path;
  }
}

}  // namespace
