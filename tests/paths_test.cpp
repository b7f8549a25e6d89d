/*
 * Checks how a typed name becomes an absolute path, which two paths a conversion gets from it, and
 * how a path splits into parts. The fixtures build a small tree and make its "sounds" directory
 * current, so expected results can be written from cwd and root. Most cases are tables of typed
 * text and result, where nullopt means that the text names nothing.
 */
#include "names/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "test_support.h"

namespace quavermill {

namespace {

// Runs with a known current directory, restoring the one it found.
class PathsTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir / "sounds/old");
    current.emplace(dir / "sounds");
    cwd = std::filesystem::current_path().string();
  }

  TempDir dir;
  // Declared after dir and so destroyed first: the former current directory is back before dir
  // goes.
  std::optional<ScopedCurrentDirectory> current;
  DirectorySnapshot snapshot;
  std::string cwd;
};

TEST_F(PathsTest, ExpandsAgainstTheCurrentDirectoryKeepingTheSpelling) {
  // Empty text gives the directory with a slash, "." gives it without one, and a typed trailing
  // slash stays. At the root ".." goes nowhere, so "/../../a" is "/a". Most of these names do not
  // exist, and need not.
  const std::pair<std::string, std::string> cases[] = {
      {"bell.raw", cwd + "/bell.raw"},
      {"", cwd + "/"},
      {".", cwd},
      {"./old/../Bell.Raw", cwd + "/Bell.Raw"},
      {"old/", cwd + "/old/"},
      {"bell.raw/", cwd + "/bell.raw/"},
      {"/tmp/x.snd", "/tmp/x.snd"},
      {"/../../a", "/a"},
      {"/a/..", "/"},
      {"//a///b", "/a/b"},
      {"/caf\xc3\xa9.raw", "/caf\xc3\xa9.raw"},
      {"take.v2.raw", cwd + "/take.v2.raw"},
      {".hidden", cwd + "/.hidden"},
      {"..", dir.path().string()},
      {"/..", "/"},
      {"/.", "/"},
      {"/sounds/./", "/sounds/"},
  };
  for (const auto& [typed, expanded] : cases)
    EXPECT_EQ(ExpandPath(snapshot, typed), expanded) << typed;
}

// A tree beside the current directory: links to directories (relative, absolute, one through
// another), a loop, a link to a file and one that leads nowhere.
class PathsThroughLinksTest : public PathsTest {
 protected:
  void SetUp() override {
    // Must come first: it makes "sounds", where the links go, and sets cwd.
    PathsTest::SetUp();
    root = std::filesystem::path(cwd).parent_path().string();
    std::filesystem::create_directories(dir / "store/sub");
    WriteFile(dir / "store/bell.raw", {});
    // Both directories hold a bell.raw, so folding "link/.." as mere text would name a real but
    // different file.
    WriteFile(dir / "sounds/bell.raw", {});
    std::filesystem::create_directory_symlink("../store/sub", dir / "sounds/link");
    std::filesystem::create_directory_symlink("link", dir / "sounds/chain");
    std::filesystem::create_directory_symlink(root + "/store/sub", dir / "sounds/absolute");
    std::filesystem::create_symlink("loop", dir / "sounds/loop");
    std::filesystem::create_symlink("pong", dir / "sounds/ping");
    std::filesystem::create_symlink("ping", dir / "sounds/pong");
    std::filesystem::create_symlink("../store/bell.raw", dir / "sounds/to-file");
    // Neither "gone" nor "deeper" exists, yet the parent of the target can still be named.
    std::filesystem::create_symlink("../store/gone/deeper", dir / "sounds/dangling");
  }

  std::string root;
};

TEST_F(PathsThroughLinksTest, DotDotAfterALinkLeadsToTheParentOfItsTarget) {
  // In "link/../bell.raw" the link leads to store/sub, ".." to store, and the result is
  // store/bell.raw. A missing name before ".." folds away as text, but a loop or a regular file
  // there makes the whole path name nothing.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"link/../bell.raw", root + "/store/bell.raw"},
      {"LINK/../bell.raw", root + "/store/bell.raw"},
      {"link/..", root + "/store"},
      {"link/../", root + "/store/"},
      {"link/../../sounds/bell.raw", root + "/sounds/bell.raw"},
      {"chain/../bell.raw", root + "/store/bell.raw"},
      {"absolute/../bell.raw", root + "/store/bell.raw"},
      {cwd + "/link/../bell.raw", root + "/store/bell.raw"},
      {"link/./../bell.raw", root + "/store/bell.raw"},
      // No ".." after the link: the text stays as typed, and means the same file.
      {"Link/x/../bell.raw", cwd + "/Link/bell.raw"},
      {"old/../Bell.Raw", cwd + "/Bell.Raw"},
      {"missing/../bell.raw", cwd + "/bell.raw"},
      {"dangling/../x.raw", root + "/store/gone/x.raw"},
      {"loop/../bell.raw", std::nullopt},
      {"ping/../bell.raw", std::nullopt},
      {"to-file/../bell.raw", std::nullopt},
      {"bell.raw/../bell.raw", std::nullopt},
  };
  for (const auto& [typed, expanded] : cases)
    EXPECT_EQ(ExpandPath(snapshot, typed), expanded) << typed;
}

TEST_F(PathsThroughLinksTest, AConversionWritesBesideTheFileItReads) {
  // The link is resolved before the output is named, so the output lands in store, not in sounds.
  std::optional<ConversionPaths> paths = PathsForConversion(snapshot, "link/../bell.raw");
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->source, root + "/store/bell.raw");
  EXPECT_EQ(paths->destination, root + "/store/BELL.WAV");
}

// Cutting a name to fit would name another file; such a name names none.
TEST_F(PathsTest, NamesNothingPastTheHostsLimits) {
  std::string longest(255, 'n');
  EXPECT_EQ(ExpandPath(snapshot, "/" + longest + "/x"), "/" + longest + "/x");
  // 255 bytes is the longest name allowed; this one has 260. The next is refused although ".."
  // would fold it away.
  EXPECT_EQ(ExpandPath(snapshot, "/" + longest + "n.raw"), std::nullopt);
  EXPECT_EQ(ExpandPath(snapshot, longest + "n/../bell.raw"), std::nullopt);

  // Each round adds 201 bytes, so the loop ends after 21 rounds at 4221, past the 4095 a path may
  // have.
  std::string deep;
  while (deep.size() < 4095) deep += "/" + std::string(200, 'd');
  EXPECT_EQ(ExpandPath(snapshot, deep), std::nullopt);
  EXPECT_EQ(ExpandPath(snapshot, deep.substr(0, 4095)), deep.substr(0, 4095));
  EXPECT_EQ(PathsForConversion(snapshot, deep), std::nullopt);

  // The system counts the text as typed, in bytes, before it folds anything away.
  std::string dots;
  while (dots.size() < 4092) dots += "./";
  // The dots take 4092 bytes and this letter two, 4094 in all, which fits. A second letter makes
  // 4096 bytes and is refused, though that is only 4094 characters.
  EXPECT_EQ(ExpandPath(snapshot, dots + "\xc3\xa9"), cwd + "/\xc3\xa9");
  EXPECT_EQ(ExpandPath(snapshot, dots + "\xc3\xa9\xc3\xa9"), std::nullopt);
  EXPECT_EQ(PathsForConversion(snapshot, dots + "bell.raw.orig"), std::nullopt);
}

TEST_F(PathsTest, ARelativeNameNamesNothingOnceTheCurrentDirectoryIsGone) {
  std::filesystem::create_directory(dir / "gone");
  // Linux lets a process remove its own current directory; afterwards there is nothing to expand a
  // relative name against, while an absolute one needs no such base.
  std::filesystem::current_path(dir / "gone");
  std::filesystem::remove(dir / "gone");
  EXPECT_EQ(ExpandPath(snapshot, "bell.raw"), std::nullopt);
  EXPECT_EQ(PathsForConversion(snapshot, "bell.raw"), std::nullopt);
  EXPECT_EQ(ExpandPath(snapshot, "/tmp/bell.raw"), "/tmp/bell.raw");
}

TEST_F(PathsTest, ConversionReadsTheNameAsTypedAndWritesItInUpperCase) {
  // Only the last part changes: "Old/" keeps its case, and just the final extension is replaced,
  // so take.v2.raw becomes TAKE.V2.WAV. A name without an extension gains one.
  const std::pair<std::string, ConversionPaths> cases[] = {
      {"bell.raw", {cwd + "/bell.raw", cwd + "/BELL.WAV"}},
      {"Old/take.v2.raw", {cwd + "/Old/take.v2.raw", cwd + "/Old/TAKE.V2.WAV"}},
      {"gong", {cwd + "/gong", cwd + "/GONG.WAV"}},
      {"echo.wav", {cwd + "/echo.wav", cwd + "/ECHO.WAV"}},
  };
  for (const auto& [typed, paths] : cases) {
    std::optional<ConversionPaths> made = PathsForConversion(snapshot, typed);
    // Stops the test before an empty result is dereferenced.
    ASSERT_TRUE(made) << typed;
    EXPECT_EQ(made->source, paths.source);
    EXPECT_EQ(made->destination, paths.destination);
  }
}

TEST_F(PathsTest, SplitsAtTheLastSlashAndTheNamesLastDot) {
  struct Case {
    std::string path, directory, name, extension;
  };
  // The directory keeps its slash and the extension its dot, so the three parts joined give the
  // path again. A leading dot starts no extension, and dots in a directory's name do not count.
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

}  // namespace quavermill
