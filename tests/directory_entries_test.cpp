#include "platform/directories/directory_entries.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "platform/system/unique_fd.h"
#include "test_support.h"

namespace quavermill {

namespace fs = std::filesystem;

namespace {

// Whether the directory itself was opened since the watch began: each stretch of a read side by
// side opens a stream of its own, where a read as one stream opens none. (The kernel tells
// opens in a row as one.)
bool OpenedSince(int notices) {
  bool opened = false;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t length; (length = ::read(notices, buffer, sizeof buffer)) > 0;) {
    for (ssize_t offset = 0; offset < length;) {
      inotify_event event;
      std::memcpy(&event, buffer + offset, sizeof event);
      if ((event.mask & IN_OPEN) && event.len == 0) opened = true;
      offset += static_cast<ssize_t>(sizeof event + event.len);
    }
  }
  return opened;
}

std::map<std::string, EntryKind> Read(const fs::path& directory, std::size_t& followedLinks,
                                      bool& readInStretches) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  struct stat info;
  EXPECT_EQ(::fstat(fd, &info), 0);
  UniqueFd notices(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  EXPECT_GE(::inotify_add_watch(notices.Get(), directory.c_str(), IN_OPEN), 0);
  std::vector<std::size_t> followed;
  auto entries = ReadEntries(fd, info, followed);
  readInStretches = OpenedSince(notices.Get());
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

bool OnExt4(const fs::path& path) {
  struct statfs info;
  return ::statfs(path.c_str(), &info) == 0 && info.f_type == EXT4_SUPER_MAGIC;
}

// A large directory is read in stretches side by side where its file system orders entries by hash;
// every entry comes once, with its kind, whatever stretch it falls in, and the links are followed.
TEST(DirectoryEntriesTest, EveryEntryOfASmallOrLargeDirectoryIsReadOnce) {
  for (int count : {3, 4000}) {
    SCOPED_TRACE(count);
    TempDir dir;
    bool inStretches = count > 3 && OnExt4(dir.path());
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
    bool readInStretches = false;
    EXPECT_EQ(Read(dir.path(), followed, readInStretches), made);
    EXPECT_EQ(followed, 2u);
    EXPECT_EQ(readInStretches, inStretches);
  }
}

// A directory that may be read but not searched is read in stretches too: each stretch's stream is
// opened from the descriptor, not through the directory's path.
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
  bool readInStretches = false;
  EXPECT_EQ(Read(dir.path(), followed, readInStretches), made);
  EXPECT_EQ(readInStretches, OnExt4(dir.path()));
  fs::permissions(dir.path(), fs::perms::owner_all);
}

}  // namespace quavermill
