#include "directory_snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "change_notices.h"
#include "directory_state.h"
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

struct Snapshot {
  DirectoryState state;
  bool settled;   // old when it was read
  bool provable;  // on a file system whose times and notices tell every change of its entries
  bool watched;   // under the notices of changes since before it was read
  std::shared_ptr<EntryList> entries;  // as last listed
  std::vector<std::size_t> followed;
  // The entries made (true) or gone (false) since `entries` were listed, each by its last notice,
  // for the next listing to join.
  std::unordered_map<std::string, bool> changes = {};
  // Built on the resolver's first question, which a listing never asks.
  std::optional<FoldedNames> folded = {};
  // The program has put entries here itself since the read: a batch is under way.
  bool ownEntries = false;

  FoldedNames& Folded() {
    if (!folded) {
      folded.emplace();
      for (const DirectoryEntry& entry : *entries) folded->Add(entry.name);
      for (const auto& [name, made] : changes) made ? folded->Add(name) : folded->Remove(name);
    }
    return *folded;
  }
  void Apply(const std::string& name, bool made) {
    changes.insert_or_assign(name, made);
    if (folded) made ? folded->Add(name) : folded->Remove(name);
  }
  // The name as the resolver means it, the snapshot being the directory as it is now: spelled so,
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
  void List(const char* path) {
    if (changes.empty() && followed.empty()) return;
    UniqueFd fd(::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.IsOpen()) return;
    if (!changes.empty()) JoinChanges(fd.Get());
    Refollow(fd.Get());
  }
  // EntryList that some caller still holds are copied before they change.
  EntryList& EntriesToChange() {
    if (entries.use_count() > 1) entries = std::make_shared<EntryList>(*entries);
    return *entries;
  }

 private:
  void JoinChanges(int directoryFd) {
    auto joined = std::make_shared<EntryList>();
    joined->reserve(entries->size() + changes.size());
    std::vector<std::size_t> stillFollowed;
    std::size_t nextFollowed = 0;
    for (std::size_t i = 0; i < entries->size(); ++i) {
      bool wasFollowed = nextFollowed < followed.size() && followed[nextFollowed] == i;
      if (wasFollowed) ++nextFollowed;
      // A changed entry is listed below, as it is now, if it is there at all.
      if (changes.contains((*entries)[i].name)) continue;
      if (wasFollowed) stillFollowed.push_back(joined->size());
      joined->push_back((*entries)[i]);
    }
    for (const auto& [name, made] : changes) {
      struct stat info;
      // One gone again has its notice still to come.
      if (!made || ::fstatat(directoryFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISLNK(info.st_mode)) stillFollowed.push_back(joined->size());
      joined->push_back({name, KindOf(info)});
    }
    entries = std::move(joined);
    followed = std::move(stillFollowed);
    changes.clear();
  }
  void Refollow(int directoryFd) {
    for (std::size_t index : followed) {
      EntryKind kind = FollowedKindOf(directoryFd, (*entries)[index].name.c_str());
      if (kind != (*entries)[index].kind) EntriesToChange()[index].kind = kind;
    }
  }
};

}  // namespace

// One directory at a time: a batch works in one, and the window in the one it shows. The read
// begun early is one that whoever asks first waits for, but not for the watch that may follow it.
struct DirectorySnapshot::Kept {
  explicit Kept(bool watchWanted) : watch(watchWanted) {}

  const bool watch;  // the snapshot may be kept under the kernel's notices of changes
  std::mutex mutex;
  std::optional<Snapshot> snapshot;
  std::string path;  // the directory's, as the snapshot was read
  // The notices in use: `first` until the watch that followed the early read has taken over.
  ChangeNotices first;
  ChangeNotices late;
  ChangeNotices* notices = &first;
  // The snapshot was read unwatched, its directory long settled: the watch comes after the read.
  bool watchPending = false;
  std::mutex earlyMutex;
  std::condition_variable earlyEnded;
  bool earlyStarted = false;
  bool earlyRead = false;
  bool earlyUsed = false;
  // Each look-up asks both, most without a read begun early: asked first without the lock, which
  // the threads of a batch would otherwise take in turn.
  std::atomic<bool> earlyReading = false;  // begun and not ended
  std::atomic<bool> earlyUseEnded = false;
  std::thread early;

  ~Kept() {
    AwaitEarlyRead();
    EndEarlyUse();
    if (early.joinable()) early.join();
  }

  void AwaitEarlyRead() {
    if (!earlyReading.load(std::memory_order_acquire)) return;
    std::unique_lock lock(earlyMutex);
    earlyEnded.wait(lock, [this] { return !earlyStarted || earlyRead; });
  }
  void EndEarlyRead() {
    {
      std::lock_guard lock(earlyMutex);
      earlyRead = true;
      earlyReading = false;
    }
    earlyEnded.notify_all();
  }
  // The kernel holds back every look-up of a path through the directory while it begins the watch:
  // the watch waits for the first use to have looked at the directory.
  void EndEarlyUse() {
    if (earlyUseEnded.load(std::memory_order_acquire)) return;
    {
      std::lock_guard lock(earlyMutex);
      if (std::exchange(earlyUsed, true)) return;
      earlyUseEnded = true;
    }
    earlyEnded.notify_all();
  }
  void AwaitEarlyUse() {
    std::unique_lock lock(earlyMutex);
    earlyEnded.wait(lock, [this] { return earlyUsed; });
  }
  void Forget() {
    snapshot.reset();
    notices->Stop();
    watchPending = false;
  }
  bool Holds(const struct stat& directory) const {
    return snapshot && StateOf(directory).SameDirectory(snapshot->state);
  }
};

namespace {

using Kept = DirectorySnapshot::Kept;

// Ends a use of the snapshot once its lock is let go.
struct EarlyUse {
  Kept& kept;
  ~EarlyUse() { kept.EndEarlyUse(); }
};

// The notices join the snapshot, whoever made the changes they tell of: each says which entry was
// made or went, and the kernel queued it as the change was made, so that the snapshot with every
// notice taken is the directory as it is now. This process's own parts come and go unseen. The
// directory's own mode, owner or times set may have made it unreadable, which only a read tells.
bool TakeNotices(Kept& kept) {
  std::optional<std::vector<ChangeNotices::Notice>> notices = kept.notices->Take();
  if (!notices) return false;
  for (const ChangeNotices::Notice& notice : *notices) {
    if (notice.name.empty()) return false;
    if (!IsOwnPart(notice.name)) kept.snapshot->Apply(notice.name, notice.made);
  }
  return true;
}

// Whether the snapshot kept of the directory is it as it is now, `info` being its state now. A
// snapshot read under the notices of changes since before its read is; so is one unwatched that
// was already old when it was read, while the directory's times, size and links stay as they were.
bool Current(Kept& kept, const struct stat& info) {
  Snapshot& snapshot = *kept.snapshot;
  if (!snapshot.provable) return false;
  if (snapshot.watched) return kept.notices->Watching() && TakeNotices(kept);
  return snapshot.settled && StateOf(info) == snapshot.state;
}

// Where the notices were wanted but the kernel gives none (none left for this user, say), a batch
// under way answers from what it has seen, which is never a listing.
bool BatchUnderWay(const Kept& kept) {
  return kept.watch && !kept.snapshot->watched && kept.snapshot->ownEntries;
}

// The name as the resolver means it, from what the batch has seen of the directory: the read made
// once the batch had begun, the entries it made itself and every one it has found since. Each entry
// that stood before the batch began is among them, so that it is found in any case. The spelling
// asked for is looked up first, so that an entry made since in that spelling is found, and each
// match is looked up before it is taken, so that one gone since is not. An entry made since by
// another program in another spelling is not among them: the output then takes the spelling asked
// for, beside it, and a new output is put in place by a link, which touches no other name, so that
// the entry is never replaced unseen.
std::optional<std::string> ResolveFromSeen(Snapshot& snapshot, const std::string& directory,
                                           std::string_view name, const std::string& spelled) {
  if (EntryExists(spelled)) {
    if (!snapshot.Folded().Contains(name)) snapshot.Apply(std::string(name), true);
    return std::string(name);
  }
  for (const std::string& match : snapshot.Folded().Matching(name)) {
    if (EntryExists(Join(directory, match))) return match;
    snapshot.Apply(match, false);
  }
  return std::nullopt;
}

// Whether a directory may be read before it is watched: one whose times had settled before the
// read is kept by its times alone until the watch has begun (WatchAfterRead). The kernel's watch
// of a directory marks each of its entries that it holds in memory, some milliseconds for 100,000.
bool WatchMayFollow(int directoryFd, const timespec& now) {
  struct stat before;
  return ::fstat(directoryFd, &before) == 0 && SettledBefore(before, now);
}

// Called with the lock held. The watch and the state are taken before the entries, so that a
// change while they are read shows as one. The snapshot is kept where it may answer again: under
// the notices, for a batch without them, or already settled. Where the watch may follow, it does
// not come first.
std::shared_ptr<EntryList> ReadAfresh(Kept& kept, const char* path, bool watchMayFollow = false) {
  kept.Forget();
  timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  UniqueFd fd(::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.IsOpen()) return nullptr;
  bool provable = KeepsDirectoryTimes(fd.Get());
  bool later = watchMayFollow && provable && kept.watch && WatchMayFollow(fd.Get(), now);
  bool watched = provable && kept.watch && !later && kept.notices->Watch(fd.Get());
  struct stat info {};
  std::optional<EntryList> entries;
  Snapshot snapshot{{}, false, provable, watched, nullptr, {}};
  if (::fstat(fd.Get(), &info) == 0) entries = ReadEntries(fd.Get(), info, snapshot.followed);
  if (!entries) {
    kept.notices->Stop();
    return nullptr;
  }
  snapshot.state = StateOf(info);
  snapshot.settled = SettledBefore(info, now);
  snapshot.entries = std::make_shared<EntryList>(std::move(*entries));
  if (!kept.watch && !(provable && snapshot.settled)) return snapshot.entries;
  kept.snapshot = std::move(snapshot);
  kept.path = path;
  kept.watchPending = later && kept.snapshot->settled;
  return kept.snapshot->entries;
}

// On the snapshot read before its watch. Each change since the read has moved the directory's
// settled times, and each from the watch on comes as a notice: with the times as they were once
// the watch has begun, the snapshot is the directory, and stays so as every snapshot watched from
// before its read. The watch is begun without the lock, which the listings want meanwhile; only
// this thread has the late notices until they take over, once in a process.
void WatchAfterRead(Kept& kept) {
  std::string path;
  {
    std::lock_guard lock(kept.mutex);
    if (!kept.watchPending) return;
    path = kept.path;
  }
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat info;
  bool watched = fd.IsOpen() && kept.late.Watch(fd.Get()) && ::fstat(fd.Get(), &info) == 0;
  std::lock_guard lock(kept.mutex);
  if (std::exchange(kept.watchPending, false) && watched && StateOf(info) == kept.snapshot->state) {
    kept.notices->Stop();
    kept.notices = &kept.late;
    kept.snapshot->watched = true;
    return;
  }
  kept.late.Stop();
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

}  // namespace

DirectorySnapshot::DirectorySnapshot(bool watch, FileCalls& calls)
    : m_kept(std::make_unique<Kept>(watch)), m_calls(calls) {}

DirectorySnapshot::~DirectorySnapshot() = default;

std::shared_ptr<const std::vector<DirectoryEntry>> DirectorySnapshot::Entries(
    const std::string& path) {
  Kept& kept = *m_kept;
  kept.AwaitEarlyRead();
  EarlyUse use{kept};
  std::lock_guard lock(kept.mutex);
  const char* directory = PathOrDot(path);
  struct stat info;
  if (::stat(directory, &info) == 0 && kept.Holds(info) && Current(kept, info)) {
    kept.snapshot->List(directory);
    return kept.snapshot->entries;
  }
  return ReadAfresh(kept, directory);
}

NameSearch DirectorySnapshot::FindEntry(const std::string& directory, std::string_view name) {
  Kept& kept = *m_kept;
  kept.AwaitEarlyRead();
  EarlyUse use{kept};
  const char* path = PathOrDot(directory);
  struct stat info;
  // Found before the lock, which the threads of a batch take in turn: the answer is the one the
  // directory gave as it was found, as it would be had another thread taken the lock first.
  NameSearch search{::stat(path, &info) == 0, std::nullopt};
  if (!search.directoryFound) return search;
  std::lock_guard lock(kept.mutex);
  std::string spelled = Join(directory, name);
  if (kept.Holds(info)) {
    if (Current(kept, info)) {
      search.entry = kept.snapshot->Resolve(name, spelled);
      return search;
    }
    if (BatchUnderWay(kept)) {
      search.entry = ResolveFromSeen(*kept.snapshot, directory, name, spelled);
      return search;
    }
    // The notices that told of a change are taken: the next use must not take their absence for
    // no change.
    kept.Forget();
  }
  // The snapshot of another directory stays for its next use: a batch may find its sources in one
  // and write into another.
  if (EntryExists(spelled)) {
    search.entry = name;
    return search;
  }
  std::shared_ptr<EntryList> entries = ReadAfresh(kept, path);
  if (!entries) return search;
  // A read that may answer no other question is asked once: searching it costs less than indexing.
  search.entry = kept.snapshot ? kept.snapshot->Resolve(name, spelled) : FirstMatch(*entries, name);
  return search;
}

void DirectorySnapshot::StartReading(const std::string& path) {
  Kept& kept = *m_kept;
  std::lock_guard lock(kept.earlyMutex);
  if (kept.earlyStarted) return;
  kept.earlyStarted = true;
  kept.earlyReading = true;
  // Short of memory or threads, the listing that wanted this read makes it itself.
  try {
    kept.early = std::thread([&kept, path] {
      {
        std::lock_guard readLock(kept.mutex);
        try {
          ReadAfresh(kept, PathOrDot(path), true);
        } catch (...) {
        }
      }
      kept.EndEarlyRead();
      kept.AwaitEarlyUse();
      WatchAfterRead(kept);
    });
  } catch (...) {
    kept.earlyRead = true;
    kept.earlyReading = false;
  }
}

void DirectorySnapshot::NoteNewEntry(const std::string& path, bool replaced) {
  std::string directory = DirectoryOf(path);
  Kept& kept = *m_kept;
  kept.AwaitEarlyRead();
  std::lock_guard lock(kept.mutex);
  if (!kept.snapshot) return;
  if (PathOrDot(directory) != kept.path) {
    struct stat info;
    // The same directory, spelled otherwise.
    if (::stat(PathOrDot(directory), &info) != 0 || !kept.Holds(info)) return;
  }
  kept.snapshot->ownEntries = true;
  // Under the notices, the entry's own notice tells of it with the next use. An entry replaced is
  // one that the look-up which decided has already seen.
  if (!kept.snapshot->watched && !replaced) kept.snapshot->Apply(std::string(NameOf(path)), true);
}

}  // namespace quavermill
