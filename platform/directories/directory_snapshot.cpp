#include "directory_snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "change_notices.h"
#include "directory_state.h"
#include "early_read.h"
#include "platform/system/unique_fd.h"
#include "platform/text/ascii_case.h"
#include "platform/text/part_names.h"
#include "platform/text/path_parts.h"

namespace quavermill {

namespace {

using EntryList = std::vector<DirectoryEntry>;

EntryKind KindOf(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return EntryKind::RegularFile;
  if (S_ISDIR(info.st_mode)) return EntryKind::Directory;
  return EntryKind::Other;
}

// Every spelling of the entries by its upper-case form, so that a look-up costs the same in a
// directory of any size, and an entry can leave it as cheaply as it joins.
class FoldedNames {
 public:
  void Add(const std::string& name) {
    std::string key = UpperCaseAscii(name);
    auto [first, last] = m_names.equal_range(key);
    if (std::find_if(first, last, [&](const auto& entry) { return entry.second == name; }) ==
        last) {
      m_names.emplace(std::move(key), name);
    }
  }
  void Remove(const std::string& name) {
    auto [first, last] = m_names.equal_range(UpperCaseAscii(name));
    auto found = std::find_if(first, last, [&](const auto& entry) { return entry.second == name; });
    if (found != last) m_names.erase(found);
  }
  bool Contains(std::string_view name) const {
    auto [first, last] = m_names.equal_range(UpperCaseAscii(std::string(name)));
    return std::find_if(first, last, [&](const auto& entry) { return entry.second == name; }) !=
           last;
  }
  // The spellings that fold as the name does, in byte order.
  std::vector<std::string> Matching(std::string_view name) const {
    auto [first, last] = m_names.equal_range(UpperCaseAscii(std::string(name)));
    std::vector<std::string> matching;
    for (auto entry = first; entry != last; ++entry) matching.push_back(entry->second);
    std::sort(matching.begin(), matching.end());
    return matching;
  }

 private:
  std::unordered_multimap<std::string, std::string> m_names;
};

// How a kept read is known to be its directory as it is now. A read begins Watched, Settled or
// Unproven (ReadAfresh), and moves on only so:
//   TakeOverWatch: the early read's own, Settled or SeenByBatch, becomes Watched;
//   OwnEntryMade: Settled or Unproven becomes SeenByBatch where the notices are wanted, and a
//     Settled one is forgotten where they are not;
//   Forget: any is forgotten.
enum class Standing {
  // Under the kernel's notices of changes since before it was read: the directory as it is now
  // once every notice has joined it.
  Watched,
  // Read unwatched when the directory's times were already old: the directory for as long as its
  // times, size and links stay as they were.
  Settled,
  // Kept for an owner that wants the notices where nothing proves it: the kernel gave none, the
  // file system's times prove nothing, or the directory had only just changed. Each use reads it
  // afresh.
  Unproven,
  // A batch is under way where nothing proves the read: its look-ups answer from what it has seen,
  // which is never a listing.
  SeenByBatch,
};

// One read of one directory, and what has joined it since.
struct DirectoryRead {
  std::string path;      // the directory's, as it was read
  std::uint64_t number;  // of the snapshot's reads, so that the early read knows its own
  DirectoryState state;  // as it was read
  Standing standing;
  std::shared_ptr<EntryList> entries;  // as last listed
  // The entries whose kind a link decides (or whose type the directory did not tell), followed
  // afresh at each listing.
  std::vector<std::size_t> linkIndices;
  // The entries made (true) or gone (false) since `entries` were listed, each by its last notice,
  // for the next listing to join.
  std::unordered_map<std::string, bool> changesSinceListed = {};
  // Built on the resolver's first question, which a listing never asks.
  std::optional<FoldedNames> folded = {};

  FoldedNames& Folded() {
    if (!folded) {
      folded.emplace();
      for (const DirectoryEntry& entry : *entries) folded->Add(entry.name);
      for (const auto& [name, made] : changesSinceListed) {
        made ? folded->Add(name) : folded->Remove(name);
      }
    }
    return *folded;
  }
  void NoteChange(const std::string& name, bool made) {
    changesSinceListed.insert_or_assign(name, made);
    if (folded) made ? folded->Add(name) : folded->Remove(name);
  }
  // The name as the resolver means it, the read being the directory as it is now: spelled so,
  // else the first entry in byte order that folds alike.
  std::optional<std::string> Resolve(std::string_view name, const std::string& spelled) {
    std::vector<std::string> matching = Folded().Matching(name);
    if (matching.empty()) return std::nullopt;
    // Only a name that folds as some entry does can be one itself.
    if (matching.front() == name || !EntryExists(spelled)) return matching.front();
    return std::string(name);
  }
  // The entries as the directory now holds them: the changes told since joined, links followed
  // afresh (a link's target can change without its directory changing).
  void Relist(const char* directory) {
    if (changesSinceListed.empty() && linkIndices.empty()) return;
    UniqueFd fd(::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.IsOpen()) return;
    if (!changesSinceListed.empty()) JoinChanges(fd.Get());
    Refollow(fd.Get());
  }

 private:
  // Entries that some caller still holds are copied before they change.
  EntryList& EntriesToChange() {
    if (entries.use_count() > 1) entries = std::make_shared<EntryList>(*entries);
    return *entries;
  }
  void JoinChanges(int directoryFd) {
    auto joined = std::make_shared<EntryList>();
    joined->reserve(entries->size() + changesSinceListed.size());
    std::vector<std::size_t> stillLinks;
    std::size_t nextLink = 0;
    for (std::size_t i = 0; i < entries->size(); ++i) {
      bool wasLink = nextLink < linkIndices.size() && linkIndices[nextLink] == i;
      if (wasLink) ++nextLink;
      // A changed entry is listed below, as it is now, if it is there at all.
      if (changesSinceListed.contains((*entries)[i].name)) continue;
      if (wasLink) stillLinks.push_back(joined->size());
      joined->push_back((*entries)[i]);
    }
    for (const auto& [name, made] : changesSinceListed) {
      struct stat info;
      // One gone again has its notice still to come.
      if (!made || ::fstatat(directoryFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISLNK(info.st_mode)) stillLinks.push_back(joined->size());
      joined->push_back({name, KindOf(info)});
    }
    entries = std::move(joined);
    linkIndices = std::move(stillLinks);
    changesSinceListed.clear();
  }
  void Refollow(int directoryFd) {
    for (std::size_t index : linkIndices) {
      EntryKind kind = FollowedKindOf(directoryFd, (*entries)[index].name.c_str());
      if (kind != (*entries)[index].kind) EntriesToChange()[index].kind = kind;
    }
  }
};

// The name as the resolver means it, from what the batch has seen of the directory: the read made
// once the batch had begun, the entries it made itself and every one it has found since. Each entry
// that stood before the batch began is among them, so that it is found in any case. The spelling
// asked for is looked up first, so that an entry made since in that spelling is found, and each
// match is looked up before it is taken, so that one gone since is not. An entry made since by
// another program in another spelling is not among them: the output then takes the spelling asked
// for, beside it, and a new output is put in place by a link, which touches no other name, so that
// the entry is never replaced unseen.
std::optional<std::string> ResolveFromSeen(DirectoryRead& read, const std::string& directory,
                                           std::string_view name, const std::string& spelled) {
  if (EntryExists(spelled)) {
    if (!read.Folded().Contains(name)) read.NoteChange(std::string(name), true);
    return std::string(name);
  }
  for (const std::string& match : read.Folded().Matching(name)) {
    if (EntryExists(Join(directory, match))) return match;
    read.NoteChange(match, false);
  }
  return std::nullopt;
}

std::optional<std::string> FirstMatch(const EntryList& entries, std::string_view name) {
  const std::string* first = nullptr;
  for (const DirectoryEntry& entry : entries) {
    if (EqualIgnoringAsciiCase(entry.name, name) && (!first || entry.name < *first)) {
      first = &entry.name;
    }
  }
  if (!first) return std::nullopt;
  return *first;
}

// Whether the watch may come after the read: the directory's times had settled before it.
bool MayWatchAfterRead(int directoryFd, const timespec& now, std::chrono::nanoseconds settleAge) {
  struct stat before;
  return ::fstat(directoryFd, &before) == 0 && SettledBefore(before, now, settleAge);
}

// The early read's, where the directory has settled, is the one read whose watch may follow it.
enum class WatchOrder { BeforeRead, AfterSettledRead };

struct FreshRead {
  std::shared_ptr<EntryList> entries;  // null when the directory cannot be read
  bool watchToFollow = false;          // kept unwatched, for the early read's watch to follow
};

}  // namespace

// One directory at a time: a batch works in one, and the window in the one it shows. What is
// learned of directories (whether each folds case, which were swept) outlives the reads, each
// under a lock of its own, which the read's look-ups never wait for.
struct DirectorySnapshot::Shared final : EarlyReadTarget {
  explicit Shared(SnapshotUse snapshotUse) : use(snapshotUse) {}

  const SnapshotUse use;

  std::mutex readLock;  // over `read`, `notices` and `readsMade`
  std::optional<DirectoryRead> read;
  ChangeNotices notices;  // of the read's directory, where it is Watched
  std::uint64_t readsMade = 0;

  std::mutex learnedLock;                           // over what is learned of directories
  std::unordered_set<std::string> swept;            // by device, inode and spelling
  std::unordered_map<std::string, bool> foldsCase;  // by spelling

  std::atomic<unsigned> partsNamed = 0;

  // Last, so that its thread has ended before the rest goes.
  EarlyRead early{*this};

  // The moves that no new read makes, with the read lock held (TakeOverWatch takes it).
  void Forget() {
    read.reset();
    notices.Stop();
  }
  // The program has put an entry in the read's directory itself: its times, if they vouched for
  // the read, no longer can. Under the notices, the entry's own notice tells of it with the next
  // use. An entry replaced is one that the look-up which decided has already seen.
  void OwnEntryMade(const std::string& name, bool replaced) {
    switch (read->standing) {
      case Standing::Watched:
        return;
      case Standing::Settled:
      case Standing::Unproven:
        if (!use.watch) {
          Forget();
          return;
        }
        read->standing = Standing::SeenByBatch;
        [[fallthrough]];
      case Standing::SeenByBatch:
        if (!replaced) read->NoteChange(name, true);
    }
  }
  bool TakeOverWatch(std::uint64_t earlyRead, ChangeNotices& watch,
                     const struct stat& begun) override {
    std::lock_guard lock(readLock);
    if (!read || read->number != earlyRead || StateOf(begun) != read->state) return false;
    notices = std::move(watch);
    read->standing = Standing::Watched;
    return true;
  }

  std::optional<std::uint64_t> ReadBeforeWatch(const std::string& path) override {
    std::lock_guard lock(readLock);
    if (!ReadAfresh(PathOrDot(path), WatchOrder::AfterSettledRead).watchToFollow) {
      return std::nullopt;
    }
    return read->number;
  }
  std::optional<std::string> StillUnwatched(std::uint64_t earlyRead) override {
    std::lock_guard lock(readLock);
    if (!read || read->number != earlyRead) return std::nullopt;
    return read->path;
  }

  bool HasReadOf(const struct stat& directory) const {
    return read && StateOf(directory).SameDirectory(read->state);
  }

  // Whether the read kept of the directory is it as it is now, `info` being its state now.
  bool UpToDate(const struct stat& info) {
    switch (read->standing) {
      case Standing::Watched:
        return notices.Watching() && JoinNotices();
      case Standing::Settled:
        return StateOf(info) == read->state;
      case Standing::Unproven:
      case Standing::SeenByBatch:
        return false;
    }
    return false;
  }

  // The notices join the read, whoever made the changes they tell of: each says which entry was
  // made or went, and the kernel queued it as the change was made, so that the read with every
  // notice taken is the directory as it is now. This process's own parts come and go unseen. The
  // directory's own mode, owner or times set may have made it unreadable, which only a read tells.
  bool JoinNotices() {
    std::optional<std::vector<ChangeNotices::Notice>> taken = notices.Take();
    if (!taken) return false;
    for (const ChangeNotices::Notice& notice : *taken) {
      if (notice.name.empty()) return false;
      if (!IsOwnPart(notice.name)) read->NoteChange(notice.name, notice.made);
    }
    return true;
  }

  // With the read lock held. The watch and the state are taken before the entries, so that a
  // change while they are read shows as one. The read is kept where it may answer again: under the
  // notices, for an owner that wants them, or already settled.
  FreshRead ReadAfresh(const char* path, WatchOrder order = WatchOrder::BeforeRead) {
    Forget();
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    UniqueFd fd(::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.IsOpen()) return {};
    bool provable = KeepsDirectoryTimes(fd.Get());
    bool watchFollows = order == WatchOrder::AfterSettledRead && provable && use.watch &&
                        MayWatchAfterRead(fd.Get(), now, use.settleAge);
    bool watched = provable && use.watch && !watchFollows && notices.Watch(fd.Get());
    struct stat info {};
    std::vector<std::size_t> linkIndices;
    std::optional<EntryList> entries;
    if (::fstat(fd.Get(), &info) == 0) entries = ReadEntries(fd.Get(), info, linkIndices);
    if (!entries) {
      notices.Stop();
      return {};
    }
    bool settled = provable && SettledBefore(info, now, use.settleAge);
    auto listed = std::make_shared<EntryList>(std::move(*entries));
    if (!use.watch && !settled) return {listed};
    Standing standing = watched   ? Standing::Watched
                        : settled ? Standing::Settled
                                  : Standing::Unproven;
    read.emplace(
        DirectoryRead{path, ++readsMade, StateOf(info), standing, listed, std::move(linkIndices)});
    return {listed, watchFollows && standing == Standing::Settled};
  }
};

namespace {

using Shared = DirectorySnapshot::Shared;

// Tells the early read that a use has looked at the directory, once the use's lock is let go.
struct UseOfRead {
  EarlyRead& early;
  ~UseOfRead() { early.UseEnded(); }
};

}  // namespace

DirectorySnapshot::DirectorySnapshot(SnapshotUse use, FileCalls& calls)
    : m_shared(std::make_unique<Shared>(use)), m_calls(calls) {}

DirectorySnapshot::~DirectorySnapshot() = default;

std::shared_ptr<const std::vector<DirectoryEntry>> DirectorySnapshot::Entries(
    const std::string& path) {
  Shared& shared = *m_shared;
  shared.early.AwaitRead();
  UseOfRead use{shared.early};
  std::lock_guard lock(shared.readLock);
  const char* directory = PathOrDot(path);
  struct stat info;
  if (::stat(directory, &info) == 0 && shared.HasReadOf(info) && shared.UpToDate(info)) {
    shared.read->Relist(directory);
    return shared.read->entries;
  }
  return shared.ReadAfresh(directory).entries;
}

NameSearch DirectorySnapshot::FindEntry(const std::string& directory, std::string_view name) {
  Shared& shared = *m_shared;
  shared.early.AwaitRead();
  UseOfRead use{shared.early};
  const char* path = PathOrDot(directory);
  struct stat info;
  // Found before the lock, which the threads of a batch take in turn: the answer is the one the
  // directory gave as it was found, as it would be had another thread taken the lock first.
  NameSearch search{::stat(path, &info) == 0, std::nullopt};
  if (!search.directoryFound) return search;
  std::lock_guard lock(shared.readLock);
  std::string spelled = Join(directory, name);
  if (shared.HasReadOf(info)) {
    if (shared.UpToDate(info)) {
      search.entry = shared.read->Resolve(name, spelled);
      return search;
    }
    if (shared.read->standing == Standing::SeenByBatch) {
      search.entry = ResolveFromSeen(*shared.read, directory, name, spelled);
      return search;
    }
    // The notices that told of a change are taken: the next use must not take their absence for
    // no change.
    shared.Forget();
  }
  // The read of another directory stays for its next use: a batch may find its sources in one
  // and write into another.
  if (EntryExists(spelled)) {
    search.entry = name;
    return search;
  }
  std::shared_ptr<EntryList> entries = shared.ReadAfresh(path).entries;
  if (!entries) return search;
  // A read that may answer no other question is asked once: searching it costs less than indexing.
  search.entry = shared.read ? shared.read->Resolve(name, spelled) : FirstMatch(*entries, name);
  return search;
}

void DirectorySnapshot::StartReading(const std::string& path) { m_shared->early.Start(path); }

void DirectorySnapshot::AwaitStartedReading() { m_shared->early.AwaitEnded(); }

void DirectorySnapshot::NoteNewEntry(const std::string& path, bool replaced) {
  std::string directory = DirectoryOf(path);
  Shared& shared = *m_shared;
  shared.early.AwaitRead();
  std::lock_guard lock(shared.readLock);
  if (!shared.read) return;
  if (PathOrDot(directory) != shared.read->path) {
    struct stat info;
    // The same directory, spelled otherwise.
    if (::stat(PathOrDot(directory), &info) != 0 || !shared.HasReadOf(info)) return;
  }
  shared.OwnEntryMade(std::string(NameOf(path)), replaced);
}

unsigned DirectorySnapshot::NextPartSerial() { return m_shared->partsNamed++; }

bool DirectorySnapshot::SweepDue(const std::string& directory, const struct stat& found) {
  Shared& shared = *m_shared;
  if (!shared.use.sweepEachDirectoryOnce) return true;
  std::string key =
      std::to_string(found.st_dev) + ":" + std::to_string(found.st_ino) + ":" + directory;
  std::lock_guard lock(shared.learnedLock);
  return shared.swept.insert(std::move(key)).second;
}

std::optional<bool> DirectorySnapshot::FoldsCase(const std::string& directory) {
  Shared& shared = *m_shared;
  std::lock_guard lock(shared.learnedLock);
  auto known = shared.foldsCase.find(directory);
  if (known == shared.foldsCase.end()) return std::nullopt;
  return known->second;
}

bool DirectorySnapshot::KeepFoldsCase(const std::string& directory, bool folds) {
  Shared& shared = *m_shared;
  std::lock_guard lock(shared.learnedLock);
  return shared.foldsCase.try_emplace(directory, folds).first->second;
}

}  // namespace quavermill
