/*
 * Tests fill a window's two list boxes and a path label with directory listings, against real
 * files in a temporary tree. The fixture builds that tree, makes it the current directory and
 * keeps one snapshot, through which each listing reads. A listing whose pattern names a directory
 * also moves the current directory, so a later call with a bare pattern reads the new place, and
 * the order of calls within a test matters. Results are checked as the entries shown in each box,
 * the path label and the process's own current directory.
 */
#include "window_system/directory_listing.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "test_support.h"
#include "widget_test_support.h"
#include "window_system/window_services.h"

namespace quavermill {

namespace fs = std::filesystem;

namespace {

// Ids under which SetUp adds the controls and the listing calls and Entries find them again.
constexpr int kFiles = 109, kDirectories = 111, kPath = 107;

// A window with the browser's lists, in a small tree that becomes the current directory.
class DirectoryListingTest : public testing::Test {
 protected:
  void SetUp() override {
    window.Add(ControlKind::ListBox, kFiles);
    window.Add(ControlKind::ListBox, kDirectories);
    window.Add(ControlKind::StaticText, kPath);
    for (const char* name : {"a.raw", "B.RAW", "c.txt", ".hidden.raw"}) WriteFile(dir / name, {});
    // "sub" must come before "sub/deeper", since create_directory makes one level and fails
    // without the parent.
    for (const char* name : {"sub", "Zdir", ".hiddendir", "sub/deeper"}) {
      fs::create_directory(dir / name);
    }
    WriteFile(dir / "sub/in-sub.raw", {});
    // The pipe and the socket carry .raw names, so "*.raw" matches them and only their kind can
    // keep them out of a file listing.
    ASSERT_EQ(::mkfifo((dir / "fifo.raw").c_str(), 0600), 0);
    MakeSocket(dir / "socket.raw");
    // Link targets are resolved from the directory that holds the link, so the bare names work
    // before the tree becomes current.
    fs::create_symlink("a.raw", dir / "link.raw");
    fs::create_symlink("sub", dir / "linkdir");
    // Each of the two links names the other, so following either one fails and it counts as
    // neither file nor directory.
    fs::create_symlink("loop1", dir / "loop2");
    fs::create_symlink("loop2", dir / "loop1");
    fs::create_symlink("nowhere", dir / "dangling.raw");
    // Entered last, once the whole tree stands.
    current.emplace(dir.path());
  }
  void TearDown() override { ::close(socketFd); }
  // Binding creates the directory entry; the descriptor stays in socketFd until TearDown closes
  // it.
  void MakeSocket(const fs::path& path) {
    socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  // Entries in the order shown, with directories still in their brackets, so comparisons check
  // sorting as well as content.
  std::vector<std::string> Entries(int id) {
    auto* list = GetDlgItemAs<ListBox>(&window, id);
    std::vector<std::string> entries;
    for (int i = 0; i < list->count(); ++i) entries.push_back(list->Entry(i));
    return entries;
  }
  // The two listings of a file browser: files matching the pattern, and directories alone.
  void ListFiles(const std::string& pathPattern) {
    DlgDirList(&window, *snapshot, pathPattern, kFiles, kPath, DDL_READWRITE);
  }
  // Takes the bare pattern "*.*", so it lists whichever directory an earlier listing has made
  // current.
  void ListDirectories() {
    DlgDirList(&window, *snapshot, "*.*", kDirectories, kPath,
               DDL_EXCLUSIVE | DDL_DRIVES | DDL_DIRECTORY);
  }
  std::string Path() { return GetDlgItemText(&window, kPath, 4096); }
  // Resolves links in the temporary directory's own path, as the system reports the current
  // directory in resolved form.
  std::string Real(const std::string& relative) {
    return fs::canonical(dir.path() / relative).string();
  }

  TempDir dir;
  // Optional so that SetUp can enter the tree late; declared after dir, it is destroyed before the
  // tree is.
  std::optional<ScopedCurrentDirectory> current;
  // As the window's, its reads watched, but for a listing that asks for one kept by its times.
  std::optional<DirectorySnapshot> snapshot{std::in_place,
                                            SnapshotUse{.settleAge = TestSettleAge()}};
  int socketFd = -1;
  RecordingWindow window;
};

TEST_F(DirectoryListingTest, FilesListOnlyRegularFilesSortedWithoutRegardToCase) {
  ListFiles("*.*");
  EXPECT_EQ(Entries(kFiles), (std::vector<std::string>{"a.raw", "B.RAW", "c.txt", "link.raw"}));
  EXPECT_EQ(Path(), Real("."));
  ListFiles("*.raw");
  EXPECT_EQ(Entries(kFiles), (std::vector<std::string>{"a.raw", "B.RAW", "link.raw"}));
  EXPECT_TRUE(window.notifications.empty());
}

TEST_F(DirectoryListingTest, BothListsSortByNameWithPrefixesFirst) {
  // "bell", "b" and "[x]" have no dot, yet "*.*" has to list them.
  for (const char* name : {"bell", "bell.raw", "Bell2", "b", "[x]"})
    WriteFile(dir / "sub" / name, {});
  for (const char* name : {"dir10", "dir1", "lib64", "Lib2", "lib", "!first"}) {
    fs::create_directory(dir / "sub" / name);
  }
  ListFiles("sub/*.*");
  ListDirectories();
  EXPECT_EQ(Entries(kFiles),
            (std::vector<std::string>{"b", "bell", "bell.raw", "Bell2", "in-sub.raw", "[x]"}));
  // Sorting goes by the bare name: with brackets included, "[dir10]" would precede "[dir1]", as
  // '0' sorts before ']'. The parent stands outside the order, since '!' sorts before '.' and
  // "[!first]" would otherwise lead.
  EXPECT_EQ(Entries(kDirectories),
            (std::vector<std::string>{"[..]", "[!first]", "[deeper]", "[dir1]", "[dir10]", "[lib]",
                                      "[Lib2]", "[lib64]"}));
}

// Names that agree in their first sixteen characters are told apart by the rest, letters without
// regard to case, bytes beyond ASCII after every ASCII one, and names equal but for case by their
// exact bytes.
TEST_F(DirectoryListingTest, LongNamesSortByEveryCharacter) {
  fs::create_directory(dir / "long");
  // The first three share twenty characters and part at the next: '.' sorts before 'A', and 'A'
  // before 'b'.
  for (const char* name : {"recording-2024-01-02b.raw", "Recording-2024-01-02A.raw",
                           "recording-2024-01-02.raw", "same-name-beyond-sixteen.raw",
                           "Same-name-beyond-sixteen.raw", "\xc3\xa9t\xc3\xa9.raw", "zz.raw"}) {
    WriteFile(dir / "long" / name, {});
  }
  ListFiles("long/*.*");
  EXPECT_EQ(Entries(kFiles),
            (std::vector<std::string>{"recording-2024-01-02.raw", "Recording-2024-01-02A.raw",
                                      "recording-2024-01-02b.raw", "Same-name-beyond-sixteen.raw",
                                      "same-name-beyond-sixteen.raw", "zz.raw",
                                      "\xc3\xa9t\xc3\xa9.raw"}));
}

TEST_F(DirectoryListingTest, DirectoriesListSubdirectoriesAndTheParentOnly) {
  ListDirectories();
  // The hidden directory, the looping links and the dangling one are absent, while a link to a
  // directory is listed as one.
  EXPECT_EQ(Entries(kDirectories),
            (std::vector<std::string>{"[..]", "[linkdir]", "[sub]", "[Zdir]"}));
}

TEST_F(DirectoryListingTest, SpecNamingADirectoryMakesItCurrentWhateverItsCase) {
  EXPECT_TRUE(DlgDirList(&window, *snapshot, "SUB/*.RAW", kFiles, kPath, 0));
  EXPECT_EQ(fs::current_path(), Real("sub"));
  EXPECT_EQ(Path(), Real("sub"));
  EXPECT_EQ(Entries(kFiles), std::vector<std::string>{"in-sub.raw"});
  ListDirectories();
  EXPECT_EQ(Entries(kDirectories), (std::vector<std::string>{"[..]", "[deeper]"}));

  ListFiles("../*.*");
  EXPECT_EQ(fs::current_path(), Real("."));
}

TEST_F(DirectoryListingTest, DirectoryThatCannotBeEnteredLeavesTheCurrentOne) {
  WriteFile(dir / "sub/c.txt", {});
  EXPECT_FALSE(DlgDirList(&window, *snapshot, "nowhere/*.txt", kFiles, kPath, 0));
  EXPECT_FALSE(DlgDirList(&window, *snapshot, "c.txt/*.txt", kFiles, kPath, 0));
  EXPECT_EQ(fs::current_path(), Real("."));
  // Though both calls fail, the list holds what "*.txt" matches in the directory that stayed
  // current.
  EXPECT_EQ(Entries(kFiles), std::vector<std::string>{"c.txt"});
}

TEST_F(DirectoryListingTest, UnreadableDirectoryStillOffersTheWayUp) {
  if (RunningAsRoot()) GTEST_SKIP() << "permission bits do not stop root";
  // Execute without read lets the directory be entered but not listed.
  fs::permissions(dir / "sub", fs::perms::owner_exec);
  EXPECT_FALSE(DlgDirList(&window, *snapshot, "sub/*.*", kDirectories, kPath,
                          DDL_EXCLUSIVE | DDL_DIRECTORY));
  EXPECT_EQ(Entries(kDirectories), std::vector<std::string>{"[..]"});
  // EXPECT failures do not end the test, so the permissions are restored even then and the tree
  // can be removed.
  fs::permissions(dir / "sub", fs::perms::owner_all);
}

TEST_F(DirectoryListingTest, RootHasNoParent) {
  EXPECT_TRUE(
      DlgDirList(&window, *snapshot, "/*.*", kDirectories, kPath, DDL_EXCLUSIVE | DDL_DIRECTORY));
  EXPECT_EQ(Path(), "/");
  std::vector<std::string> entries = Entries(kDirectories);
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "[..]"), 0);
  EXPECT_NE(std::find(entries.begin(), entries.end(), "[tmp]"), entries.end());
}

TEST_F(DirectoryListingTest, SelectedEntriesComeBackAsNamesAndRelativeDirectories) {
  ListFiles("*.*");
  ListDirectories();
  auto* files = GetDlgItemAs<ListBox>(&window, kFiles);
  auto* directories = GetDlgItemAs<ListBox>(&window, kDirectories);
  EXPECT_EQ(DlgDirSelect(&window, kFiles), "");
  SendMessage(files, LB_SETCURSEL, 1, 0);
  EXPECT_EQ(DlgDirSelect(&window, kFiles), "B.RAW");
  // Index 0 is "[..]", and index 2 is "[sub]", after "[linkdir]".
  SendMessage(directories, LB_SETCURSEL, 0, 0);
  EXPECT_EQ(DlgDirSelect(&window, kDirectories), "../");
  SendMessage(directories, LB_SETCURSEL, 2, 0);
  EXPECT_EQ(DlgDirSelect(&window, kDirectories), "sub/");

  ListFiles("*.*");
  // Filling the list again drops the selection made above.
  EXPECT_EQ(SendMessage(files, LB_GETCURSEL, 0, 0), LB_ERR);
}

// Each change to a directory shows in the next listing, whether the directory was changed just
// before it was read or had been left alone long enough for its times to vouch for an earlier
// read (where it is not watched); so does a link whose target became a directory while the link's
// own directory stayed as it was.
TEST_F(DirectoryListingTest, ListingAfterAChangeShowsIt) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& here, const fs::path& target)> change;
    std::vector<std::string> files, directories;
  };
  const std::vector<Case> cases = {
      {"unchanged", [](auto&, auto&) {}, {"a.raw", "link"}, {"[..]"}},
      {"made",
       [](auto& here, auto&) { WriteFile(here / "new.raw", {}); },
       {"a.raw", "link", "new.raw"},
       {"[..]"}},
      {"removed", [](auto& here, auto&) { fs::remove(here / "a.raw"); }, {"link"}, {"[..]"}},
      {"renamed",
       [](auto& here, auto&) { fs::rename(here / "a.raw", here / "b.raw"); },
       {"b.raw", "link"},
       {"[..]"}},
      {"subdirectory",
       [](auto& here, auto&) { fs::create_directory(here / "sub"); },
       {"a.raw", "link"},
       {"[..]", "[sub]"}},
      {"retargeted",
       [](auto&, auto& target) {
         // The link itself is untouched, but now leads to a directory, so it must move from the
         // files to the directories.
         fs::remove(target);
         fs::create_directory(target);
       },
       {"a.raw"},
       {"[..]", "[link]"}},
  };
  // Every directory is made first, so that the settled rounds find them all settled.
  const std::vector<std::string> rounds = {"fresh/watched", "fresh/unwatched", "settled/watched",
                                           "settled/unwatched"};
  for (const std::string& round : rounds) {
    for (const Case& c : cases) {
      fs::path here = dir / round / c.name, target = dir / "targets" / round / c.name;
      fs::create_directories(here);
      // Only the parent is made, because the target starts as a regular file.
      fs::create_directories(target.parent_path());
      WriteFile(here / "a.raw", {});
      WriteFile(target, {});
      fs::create_symlink(target, here / "link");
    }
  }
  for (const std::string& round : rounds) {
    // A new snapshot for each round, so that nothing read in an earlier round can answer for this
    // one.
    snapshot.reset();
    snapshot.emplace(
        SnapshotUse{.watch = round.ends_with("/watched"), .settleAge = TestSettleAge()});
    if (round.starts_with("settled")) {
      // Waits by the same age that the snapshot was given.
      for (const Case& c : cases) AwaitSettled(dir / round / c.name, TestSettleAge());
    }
    for (const Case& c : cases) {
      fs::path here = dir / round / c.name;
      if (round.starts_with("fresh")) {
        // Making and removing an entry renews the directory's modification time just before its
        // first read.
        WriteFile(here / ".changed", {});
        fs::remove(here / ".changed");
      }
      // This first pair of listings enters the directory and gives the snapshot an earlier read,
      // without which the listings after the change would prove nothing.
      ListFiles((here / "*.*").string());
      ListDirectories();
      c.change(here, dir / "targets" / round / c.name);
      ListFiles("*.*");
      EXPECT_EQ(Entries(kFiles), c.files) << round << " " << c.name;
      ListDirectories();
      EXPECT_EQ(Entries(kDirectories), c.directories) << round << " " << c.name;
    }
  }
}

TEST_F(DirectoryListingTest, NameThatIsNotUtf8IsShownWithReplacementCharacters) {
  // The byte 0xff never occurs in UTF-8; it is shown as U+FFFD, the three bytes ef bf bd.
  WriteFile(dir / "bad\xff.raw", {});
  ListFiles("bad*");
  EXPECT_EQ(Entries(kFiles), std::vector<std::string>{"bad\xef\xbf\xbd.raw"});
}

}  // namespace

}  // namespace quavermill
