/*
 * Checks how typed text is classed as a name or a pattern, and how it is split into a mask and the
 * full pattern to list. The classing tests need only the text, while the listing tests run inside
 * a temporary current directory.
 */
#include "names/typed_file_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "test_support.h"

namespace quavermill {

namespace {

TEST(TypedFileNameTest, AWildcardMakesAPatternAndAnythingElseAName) {
  const std::pair<std::string, ButtonRow> cases[] = {
      {"", ButtonRow::Nothing},      {"bell.raw", ButtonRow::FileName},
      {"gong", ButtonRow::FileName}, {"sub/", ButtonRow::FileName},
      {"*.raw", ButtonRow::Pattern}, {"so?nds/bell.raw", ButtonRow::Pattern},
      {"sub/*", ButtonRow::Pattern},
  };
  for (const auto& [typed, row] : cases) EXPECT_EQ(RowFor(typed), row) << typed;
}

// Against a known current directory holding a file and a subdirectory.
class ListingForOkTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir / "sub");
    WriteFile(dir / "bell.raw", {});
    current.emplace(dir.path());
    cwd = std::filesystem::current_path().string();
  }

  TempDir dir;
  // Declared after dir and so destroyed before it: the old current directory is restored before
  // the temporary one is removed.
  std::optional<ScopedCurrentDirectory> current;
  DirectorySnapshot snapshot;
  std::string cwd;
};

TEST_F(ListingForOkTest, TheLastPartIsThePatternAndTheRestWhereItIsListed) {
  // 300 characters exceed the 255 a Linux file name may have, and the mask is cut to 255. The
  // other string reaches 4096 bytes, the Linux path limit, by repeating a step that leads nowhere.
  std::string longName(300, 'n');
  std::string tooLong;
  while (tooLong.size() < 4096) tooLong += "./";
  struct Case {
    std::string typed;
    std::string mask;
    std::string pathPattern;
  };
  // Only the last part is put in capitals; the directories keep their typed spelling, as Sub does,
  // even where they do not exist.
  const Case cases[] = {
      {"*.raw", "*.RAW", cwd + "/*.RAW"},
      {"sub/*.raw", "*.RAW", cwd + "/sub/*.RAW"},
      {"s*/gong", "GONG", cwd + "/s*/GONG"},
      {"sub/../Sub/take.v2.raw", "TAKE.V2.RAW", cwd + "/Sub/TAKE.V2.RAW"},
      {"/tmp/*.wav", "*.WAV", "/tmp/*.WAV"},
      {"nowhere/*.raw", "*.RAW", cwd + "/nowhere/*.RAW"},
      {"sub/", "", cwd + "/sub/"},
      {"", "", cwd + "/"},
      // No place that can exist: the pattern alone, in the current directory.
      {"bell.raw/../*.raw", "*.RAW", "*.RAW"},
      {tooLong + "*.raw.orig", "*.RAW.ORIG", "*.RAW.ORIG"},
      {"sub/" + longName, std::string(255, 'N'), std::string(255, 'N')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.substr(0, 40));
    OkListing listing = ListingForOk(snapshot, c.typed);
    EXPECT_EQ(listing.mask, c.mask);
    EXPECT_EQ(listing.pathPattern, c.pathPattern);
  }
}

}  // namespace

}  // namespace quavermill
