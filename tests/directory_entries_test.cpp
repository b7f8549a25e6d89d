#include "platform/directories/directory_entries.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "test_support.h"

namespace quavermill {

namespace fs = std::filesystem;

namespace {

std::map<std::string, EntryKind> Read(const fs::path& directory, std::size_t& followedLinks) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  struct stat info;
  EXPECT_EQ(::fstat(fd, &info), 0);
  std::vector<std::size_t> followed;
  auto entries = ReadEntries(fd, info, followed);
  ::close(fd);
  std::map<std::string, EntryKind> read;
  if (!entries) return read;
  for (const DirectoryEntry& entry : *entries) {
    EXPECT_TRUE(read.emplace(entry.name, entry.kind).second) << entry.name << " read twice";
  }
  followedLinks = 0;
  for (std::size_t index : followed) {
    EXPECT_TRUE((*entries)[index].name.starts_with("link")) << (*entries)[index].name;
    ++followedLinks;
  }
  return read;
}

}  // namespace

// A large directory is read in parts side by side where its file system orders entries by hash;
// every entry comes once, with its kind, whatever part it falls in, and the links are followed.
TEST(DirectoryEntriesTest, EveryEntryOfASmallOrLargeDirectoryIsReadOnce) {
  for (int count : {3, 4000}) {
    SCOPED_TRACE(count);
    TempDir dir;
    std::map<std::string, EntryKind> made;
    // Long names make a directory large with few entries.
    std::string padding(120, 'x');
    for (int n = 0; n < count; ++n) {
      std::string name = "take" + std::to_string(n) + padding;
      WriteFile(dir / name, {});
      made[name] = EntryKind::RegularFile;
    }
    fs::create_directory(dir / "sub");
    made["sub"] = EntryKind::Directory;
    fs::create_symlink("sub", dir / "link-to-sub");
    made["link-to-sub"] = EntryKind::Directory;
    fs::create_symlink("nowhere", dir / "link-to-nothing");
    made["link-to-nothing"] = EntryKind::Other;
    std::size_t followed = 0;
    EXPECT_EQ(Read(dir.path(), followed), made);
    EXPECT_EQ(followed, 2u);
  }
}

// A directory that may be read but not searched is read in parts too: each part's stream is opened
// from the descriptor, not through the directory's path.
TEST(DirectoryEntriesTest, ALargeDirectoryThatCannotBeSearchedIsReadWhole) {
  if (RunningAsRoot()) GTEST_SKIP() << "root searches every directory";
  TempDir dir;
  std::map<std::string, EntryKind> made;
  std::string padding(120, 'x');
  for (int n = 0; n < 4000; ++n) {
    std::string name = "take" + std::to_string(n) + padding;
    WriteFile(dir / name, {});
    made[name] = EntryKind::RegularFile;
  }
  fs::permissions(dir.path(), fs::perms::owner_read);
  std::size_t followed = 0;
  EXPECT_EQ(Read(dir.path(), followed), made);
  fs::permissions(dir.path(), fs::perms::owner_all);
}

}  // namespace quavermill
