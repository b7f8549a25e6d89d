#include "platform/directories/directory_snapshot.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/files/destination_file.h"
#include "test_support.h"

namespace quavermill {

namespace fs = std::filesystem;

namespace {

// Every read of a directory's entries opens its stream here first.
std::atomic<int> g_directoryReads = 0;

}  // namespace

extern "C" DIR* fdopendir(int fd) {
  using Real = DIR* (*)(int);
  static Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fdopendir"));
  ++g_directoryReads;
  return real(fd);
}

namespace {

class DirectorySnapshotTest : public testing::Test {
 protected:
  std::string Dir() { return dir.path().string() + "/"; }
  std::optional<std::string> Found(const std::string& name) {
    return snapshot->FindEntry(Dir(), name).entry;
  }
  // A snapshot of its own, as a batch of one file (unwatched) or of several (watched) makes, which
  // takes the directory's times to vouch for it once they are as old as a test waits for.
  void Fresh(bool watched) {
    snapshot.reset();
    snapshot.emplace(SnapshotUse{.watch = watched, .settleAge = TestSettleAge()});
  }
  void AwaitSettled() { quavermill::AwaitSettled(dir.path(), TestSettleAge()); }
  // The names the listing shows, sorted as the folded index orders its first matches.
  std::vector<std::string> Listed() {
    std::vector<std::string> names;
    // Held here: a snapshot that is not kept has no other owner.
    std::shared_ptr<const std::vector<DirectoryEntry>> entries = snapshot->Entries(Dir());
    for (const DirectoryEntry& entry : *entries) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
  }
  // A change that this process neither makes nor notes.
  static void ByAnotherProcess(const std::function<void()>& change) {
    pid_t child = ::fork();
    if (child == 0) {
      change();
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  void MakeOwnEntry(
      const std::string& name, const std::function<void()>& meanwhile = [] {}) {
    Result<DestinationPlace> place = FindDestinationPlace(*snapshot, Dir() + name);
    ASSERT_TRUE(place);
    Result<DestinationFile> file = DestinationFile::Create(*place);
    ASSERT_TRUE(file);
    meanwhile();
    ASSERT_TRUE(file->Commit());
  }

  TempDir dir;
  std::optional<DirectorySnapshot> snapshot{std::in_place,
                                            SnapshotUse{.settleAge = TestSettleAge()}};
};

// Each change shows to the resolver and the listing alike, whether it comes straight after the
// read, after the times of the directory had long settled, or beside an entry of the program's own,
// which joins the snapshot in the same clock tick: straight after it, or while it is written.
TEST_F(DirectorySnapshotTest, AChangeByAnotherProcessIsSeenByBoth) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
    const char* asked;
    std::optional<std::string> found;
    std::vector<std::string> listed;
  };
  const std::vector<Case> cases = {
      {"made",
       [](auto& d) { WriteFile(d / "Gong.raw", {}); },
       "GONG.RAW",
       "Gong.raw",
       {"Gong.raw", "bell.raw"}},
      {"removed", [](auto& d) { fs::remove(d / "bell.raw"); }, "BELL.RAW", std::nullopt, {}},
      {"renamed",
       [](auto& d) { fs::rename(d / "bell.raw", d / "Bell.RAW"); },
       "bell.raw",
       "Bell.RAW",
       {"Bell.RAW"}},
      {"respelled",
       [](auto& d) { WriteFile(d / "BELL.raw", {}); },
       "Bell.Raw",
       "BELL.raw",
       {"BELL.raw", "bell.raw"}},
  };
  enum class Moment { AfterTheRead, Settled, AfterAnOwnEntry, WhileAnOwnEntryIsWritten };
  const std::pair<Moment, const char*> moments[] = {
      {Moment::AfterTheRead, "after the read"},
      {Moment::Settled, "settled"},
      {Moment::AfterAnOwnEntry, "after an own entry"},
      {Moment::WhileAnOwnEntryIsWritten, "while an own entry is written"},
  };
  // Unwatched, as for a single conversion, a snapshot is kept only once the directory has settled.
  for (bool watched : {true, false}) {
    for (const auto& [moment, momentName] : moments) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(watched ? "watched, " : "unwatched, ") + momentName + ": " +
                     c.name);
        Fresh(watched);
        for (const std::string& name : dir.Names()) fs::remove(dir / name);
        WriteFile(dir / "bell.raw", {});
        if (moment == Moment::Settled) AwaitSettled();
        ASSERT_EQ(Found("nothing"), std::nullopt);
        if (moment == Moment::Settled) {
          // Kept by its times where it is not watched: asked again, it is not read again.
          int reads = g_directoryReads;
          ASSERT_EQ(Found("nothing"), std::nullopt);
          ASSERT_EQ(g_directoryReads, reads);
        }
        std::vector<std::string> listed = c.listed;
        auto change = [&] { ByAnotherProcess([&] { c.change(dir.path()); }); };
        if (moment == Moment::WhileAnOwnEntryIsWritten) {
          MakeOwnEntry("OWN.WAV", change);
        } else if (moment == Moment::AfterAnOwnEntry) {
          MakeOwnEntry("OWN.WAV");
          change();
        } else {
          change();
        }
        if (moment == Moment::AfterAnOwnEntry || moment == Moment::WhileAnOwnEntryIsWritten) {
          listed.push_back("OWN.WAV");
          std::sort(listed.begin(), listed.end());
        }
        EXPECT_EQ(Found(c.asked), c.found);
        EXPECT_EQ(Listed(), listed);
      }
    }
  }
}

// The window's first read starts before the window is made. Where the directory has settled, it
// comes before the watch, which then follows it: a change straight after the read, or one once the
// watch has taken over, shows to the listing and the resolver as any other, the latter told by its
// notices without a read. Each early read is a process's own, made in a child of this one.
TEST_F(DirectorySnapshotTest, AChangeAfterTheEarlyReadIsSeenByBoth) {
  struct Case {
    const char* name;
    bool settled;
    bool watchTakenOver;
  };
  const Case cases[] = {
      {"settled, changed straight after the read", true, false},
      {"settled, changed once the watch has taken over", true, true},
      {"just changed, changed straight after the read", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : dir.Names()) fs::remove(dir / name);
    WriteFile(dir / "bell.raw", {});
    if (c.settled) AwaitSettled();
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
      Fresh(true);
      snapshot->StartReading(Dir());
      bool seen = Listed() == std::vector<std::string>{"bell.raw"};
      if (c.watchTakenOver) snapshot->AwaitStartedReading();
      int reads = g_directoryReads;
      WriteFile(dir / "Gong.raw", {});
      fs::remove(dir / "bell.raw");
      seen = seen && Found("GONG.RAW") == "Gong.raw" && Found("bell.raw") == std::nullopt &&
             Listed() == std::vector<std::string>{"Gong.raw"};
      if (c.watchTakenOver) seen = seen && g_directoryReads == reads;
      // Ended as the window ends, its snapshot's thread joined.
      snapshot.reset();
      std::exit(seen ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

// A batch into one directory reads it once: the snapshot learns of each entry the program makes,
// and the resolver and the listing both know it, while another process's entry still shows, told
// by its notice.
TEST_F(DirectorySnapshotTest, OwnEntriesJoinTheSnapshotWithoutARead) {
  WriteFile(dir / "source.raw", {});
  ASSERT_EQ(Found("OUT-0.WAV"), std::nullopt);
  int reads = g_directoryReads;
  for (int i = 0; i < 20; ++i) MakeOwnEntry("OUT-" + std::to_string(i) + ".WAV");
  EXPECT_EQ(Found("out-7.wav"), "OUT-7.WAV");
  EXPECT_EQ(Listed().size(), 21u);
  EXPECT_EQ(g_directoryReads, reads);

  ByAnotherProcess([&] { WriteFile(dir / "other.wav", {}); });
  EXPECT_EQ(Found("OTHER.WAV"), "other.wav");
  EXPECT_EQ(Listed().size(), 22u);
  EXPECT_EQ(g_directoryReads, reads);
}

// The program's own entry changes the directory's times, which then cannot tell whether its mode or
// times were also set meanwhile: the notices must.
TEST_F(DirectorySnapshotTest, TheDirectorySetBesideAnOwnEntryIsReadAgain) {
  ASSERT_EQ(Found("nothing"), std::nullopt);
  int reads = g_directoryReads;
  MakeOwnEntry("OUT.WAV");
  ByAnotherProcess([&] { fs::permissions(dir.path(), fs::perms::owner_all); });
  EXPECT_EQ(Found("out.wav"), "OUT.WAV");
  EXPECT_EQ(g_directoryReads, reads + 1);
}

// An entry the program replaces is no new entry, and does not make the directory be read again.
TEST_F(DirectorySnapshotTest, ReplacingAnOwnEntryKeepsTheSnapshot) {
  WriteFile(dir / "OUT.WAV", {});
  ASSERT_EQ(Found("out.wav"), "OUT.WAV");
  int reads = g_directoryReads;
  MakeOwnEntry("out.wav");
  EXPECT_EQ(Found("Out.Wav"), "OUT.WAV");
  EXPECT_EQ(Listed(), std::vector<std::string>{"OUT.WAV"});
  EXPECT_EQ(g_directoryReads, reads);
}

// A file the program puts in place of something else is listed as the file it now is.
TEST_F(DirectorySnapshotTest, AFileInPlaceOfAFifoIsListedAsAFile) {
  ASSERT_EQ(::mkfifo((dir / "OUT.WAV").c_str(), 0644), 0);
  auto kindListed = [&] { return snapshot->Entries(Dir())->at(0).kind; };
  ASSERT_EQ(kindListed(), EntryKind::Other);
  MakeOwnEntry("OUT.WAV");
  EXPECT_EQ(kindListed(), EntryKind::RegularFile);
}

// Beside a program that changes the directory between any two of the batch's look-ups, the notices
// tell what changed: the batch reads the directory once, and what that program makes meanwhile at
// an output's name, spelled so or in another case, is found and replaced, not written beside.
TEST_F(DirectorySnapshotTest, ABatchBesideABusyProgramReadsOnceAndFindsWhatItMakes) {
  // Without a pause, a loaded machine running this under ThreadSanitizer let the kernel's queue of
  // notices overflow between two look-ups, and a read after an overflow is right.
  BusyDirectory neighbour(dir.path(), std::chrono::microseconds(100));
  ASSERT_TRUE(neighbour.IsBusy());
  ASSERT_EQ(Found("OUT-0.WAV"), std::nullopt);
  int reads = g_directoryReads;
  std::vector<std::string> expected;
  for (int i = 0; i < 100; ++i) {
    std::string name = "OUT-" + std::to_string(i) + ".WAV";
    if (i == 50) {
      ByAnotherProcess([&] {
        WriteFile(dir / "out-70.wav", PatternBytes(3));
        WriteFile(dir / "OUT-80.WAV", PatternBytes(3));
      });
    }
    MakeOwnEntry(name);
    expected.push_back(i == 70 ? "out-70.wav" : name);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(fs::file_size(dir / "out-70.wav"), 0u);
  EXPECT_EQ(fs::file_size(dir / "OUT-80.WAV"), 0u);
  EXPECT_EQ(g_directoryReads, reads);

  std::vector<std::string> listed = Listed();
  std::erase(listed, neighbour.ScratchName());
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(g_directoryReads, reads);
}

// The early read runs on a thread of its own while the window's listing and the resolver ask for
// the same directory from others: each waits for the read, and every answer is the directory's.
TEST_F(DirectorySnapshotTest, TheEarlyReadRacesTheListingAndTheResolver) {
  for (int n = 0; n < 200; ++n) WriteFile(dir / ("take" + std::to_string(n) + ".raw"), {});
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    Fresh(true);
    snapshot->StartReading(Dir());
    std::optional<std::string> found;
    std::thread resolver([&] { found = Found("TAKE7.RAW"); });
    std::size_t listed = Listed().size();
    resolver.join();
    EXPECT_EQ(listed, 200u);
    EXPECT_EQ(found, "take7.raw");
  }
}

}  // namespace

}  // namespace quavermill
