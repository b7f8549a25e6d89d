#include "directory_snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "ascii_case.h"
#include "change_notices.h"
#include "leftover_parts.h"
#include "unique_fd.h"

namespace {

using Entries = std::vector<DirectoryEntry>;

struct Snapshot {
  DirectoryState state;
  bool settled;  // old when it was read
  std::shared_ptr<Entries> entries;
  std::vector<std::size_t> followed;
  // Built on the resolver's first question, which a listing never asks.
  std::optional<std::unordered_map<std::string, std::string>> byFoldedName;

  void Index(const std::string& name) {
    auto [place, added] = byFoldedName->try_emplace(UpperCaseAscii(name), name);
    if (!added && name < place->second) place->second = name;
  }
  const std::string* FirstFoldingAs(std::string_view name) {
    if (!byFoldedName) {
      byFoldedName.emplace();
      byFoldedName->reserve(entries->size());
      for (const DirectoryEntry& entry : *entries) Index(entry.name);
    }
    auto found = byFoldedName->find(UpperCaseAscii(std::string(name)));
    return found == byFoldedName->end() ? nullptr : &found->second;
  }
  // Entries that some caller still holds are copied before they change.
  Entries& Changing() {
    if (entries.use_count() > 1) entries = std::make_shared<Entries>(*entries);
    return *entries;
  }
};

// One directory at a time: a batch works in one, and the window in the one it shows. The read
// begun early is one that whoever asks first waits for.
struct Kept {
  std::mutex mutex;
  std::optional<Snapshot> snapshot;
  std::string path;  // the directory's, as the snapshot was read
  ChangeNotices notices;
  // Entries the program has put in place since the notices were last taken, with whether each
  // replaced one: the next use is to find their notices and no other.
  std::vector<std::pair<std::string, bool>> ownEntries;
  std::mutex earlyMutex;
  bool earlyStarted = false;
  std::thread early;

  ~Kept() { AwaitEarlyRead(); }

  void AwaitEarlyRead() {
    std::lock_guard lock(earlyMutex);
    if (early.joinable()) early.join();
  }
  void Forget() {
    snapshot.reset();
    ownEntries.clear();
    notices.Stop();
  }
};

std::atomic<bool> g_watch = true;

Kept& KeptSnapshot() {
  static Kept kept;
  return kept;
}

const char* PathOf(const std::string& directory) {
  return directory.empty() ? "." : directory.c_str();
}

// The notices may tell only of this process's own parts, which come and go unseen: any other
// change means the entries are no longer as kept.
bool OnlyOwnParts(const std::vector<ChangeNotices::Notice>& notices) {
  for (const ChangeNotices::Notice& notice : notices) {
    if (!IsOwnPart(notice.name)) return false;
  }
  return true;
}

// Exactly one notice of each entry made, besides this process's parts.
bool OnlyTheOwnEntries(const std::optional<std::vector<ChangeNotices::Notice>>& notices,
                       const std::vector<std::pair<std::string, bool>>& own) {
  if (!notices) return false;
  std::vector<bool> found(own.size());
  for (const ChangeNotices::Notice& notice : *notices) {
    if (IsOwnPart(notice.name)) continue;
    std::size_t i = 0;
    while (i < own.size() && (found[i] || !notice.made || own[i].first != notice.name)) ++i;
    if (i == own.size()) return false;
    found[i] = true;
  }
  return std::find(found.begin(), found.end(), false) == found.end();
}

// The program's own entries, made since, join the snapshot where the notices tell of them and of
// nothing else; the directory's times are then as they are now.
bool JoinOwnEntries(Kept& kept, const DirectoryState& now) {
  Snapshot& snapshot = *kept.snapshot;
  if (!now.SameDirectory(snapshot.state) ||
      !OnlyTheOwnEntries(kept.notices.Take(), kept.ownEntries)) {
    return false;
  }
  for (const auto& [name, replaced] : kept.ownEntries) {
    if (replaced) continue;
    snapshot.Changing().push_back({name, EntryKind::RegularFile});
    if (snapshot.byFoldedName) snapshot.Index(name);
  }
  kept.ownEntries.clear();
  snapshot.state = now;
  return true;
}

bool Unchanged(Kept& kept, const struct stat& info) {
  DirectoryState now = StateOf(info);
  if (!kept.ownEntries.empty()) return JoinOwnEntries(kept, now);
  if (!(now == kept.snapshot->state)) return false;
  if (!kept.notices.Watching()) return kept.snapshot->settled;
  std::optional<std::vector<ChangeNotices::Notice>> notices = kept.notices.Take();
  return notices && OnlyOwnParts(*notices);
}

// Called with the lock held, `info` being the directory's state now. A snapshot found changed is
// forgotten at once: the notices that told so have been taken, and the next use must not take
// their absence for no change.
bool StillAsKept(Kept& kept, const struct stat& info) {
  if (kept.snapshot && Unchanged(kept, info)) return true;
  kept.Forget();
  return false;
}

// Called with the lock held. The watch and the state are taken before the entries, so that a
// change while they are read shows as one.
std::shared_ptr<Entries> ReadAfresh(Kept& kept, const char* path) {
  kept.Forget();
  timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  UniqueFd fd(::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.IsOpen()) return nullptr;
  bool keeps = KeepsDirectoryTimes(fd.Get());
  bool watched = keeps && g_watch && kept.notices.Watch(fd.Get());
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) return nullptr;
  Snapshot snapshot{StateOf(info), SettledBefore(info, now), nullptr, {}, std::nullopt};
  std::optional<Entries> entries = ReadEntries(fd.Get(), info, snapshot.followed);
  if (!entries) return nullptr;
  snapshot.entries = std::make_shared<Entries>(std::move(*entries));
  if (!keeps || !(snapshot.settled || watched)) {
    kept.notices.Stop();
    return snapshot.entries;
  }
  kept.snapshot = std::move(snapshot);
  kept.path = path;
  return kept.snapshot->entries;
}

// The kept snapshot if the directory is still as it was, else a fresh read (kept if it may be).
std::shared_ptr<Entries> Current(Kept& kept, const char* path) {
  struct stat info;
  if (::stat(path, &info) == 0 && StillAsKept(kept, info)) return kept.snapshot->entries;
  return ReadAfresh(kept, path);
}

// Every link followed again, with the lock held.
void Refollow(Snapshot& snapshot, const char* path) {
  if (snapshot.followed.empty()) return;
  UniqueFd fd(::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.IsOpen()) return;
  for (std::size_t index : snapshot.followed) {
    EntryKind kind = FollowedKindOf(fd.Get(), (*snapshot.entries)[index].name.c_str());
    if (kind != (*snapshot.entries)[index].kind) snapshot.Changing()[index].kind = kind;
  }
}

std::optional<std::string> FirstMatch(const Entries& entries, std::string_view name) {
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

std::shared_ptr<const std::vector<DirectoryEntry>> DirectoryEntries(const std::string& path) {
  Kept& kept = KeptSnapshot();
  kept.AwaitEarlyRead();
  std::lock_guard lock(kept.mutex);
  std::shared_ptr<Entries> entries = Current(kept, PathOf(path));
  if (kept.snapshot && entries == kept.snapshot->entries) {
    Refollow(*kept.snapshot, PathOf(path));
    return kept.snapshot->entries;
  }
  return entries;
}

NameSearch FindEntry(const std::string& directory, std::string_view name) {
  Kept& kept = KeptSnapshot();
  kept.AwaitEarlyRead();
  std::lock_guard lock(kept.mutex);
  const char* path = PathOf(directory);
  struct stat info;
  NameSearch search{::stat(path, &info) == 0, std::nullopt};
  if (!search.directoryFound) return search;
  std::string spelled = Join(directory, name);
  if (!StillAsKept(kept, info)) {
    if (EntryExists(spelled)) {
      search.entry = name;
      return search;
    }
    std::shared_ptr<Entries> entries = ReadAfresh(kept, path);
    if (!entries) return search;
    // A read that may not be kept is asked once: searching it costs less than indexing it.
    if (!kept.snapshot) {
      search.entry = FirstMatch(*entries, name);
      return search;
    }
  }
  const std::string* folded = kept.snapshot->FirstFoldingAs(name);
  if (!folded) return search;
  // Only a name that folds as some entry does can be one itself.
  search.entry = *folded == name || !EntryExists(spelled) ? *folded : std::string(name);
  return search;
}

void StartReadingDirectory(const std::string& path) {
  Kept& kept = KeptSnapshot();
  std::lock_guard lock(kept.earlyMutex);
  if (kept.earlyStarted) return;
  kept.earlyStarted = true;
  // Short of memory or threads, the listing that wanted this read makes it itself.
  try {
    kept.early = std::thread([&kept, path] {
      std::lock_guard readLock(kept.mutex);
      try {
        ReadAfresh(kept, PathOf(path));
      } catch (...) {
      }
    });
  } catch (...) {
  }
}

void WatchForChanges(bool watch) { g_watch = watch; }

void NoteNewEntry(const std::string& path, bool replaced) {
  std::size_t slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  Kept& kept = KeptSnapshot();
  kept.AwaitEarlyRead();
  std::lock_guard lock(kept.mutex);
  // Without notices, the new entry's times cannot be told from another's: the next use reads.
  if (!kept.snapshot || !kept.notices.Watching()) return;
  // Its notice is taken with the next use's: until then nothing could tell it from another's.
  if (PathOf(directory) != kept.path) {
    struct stat info;
    // The same directory, spelled otherwise.
    if (::stat(PathOf(directory), &info) != 0 ||
        !StateOf(info).SameDirectory(kept.snapshot->state)) {
      return;
    }
  }
  kept.ownEntries.emplace_back(path.substr(slash + 1), replaced);
}
