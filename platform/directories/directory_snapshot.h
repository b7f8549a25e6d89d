#pragma once

#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "directory_entries.h"
#include "directory_state.h"
#include "platform/system/file_calls.h"

namespace quavermill {

// The entry of the directory ("" is the current one) that a name means.
struct NameSearch {
  bool directoryFound;  // the directory exists as spelled
  std::optional<std::string> entry;
};

// How the snapshot's owner looks into directories.
struct SnapshotUse {
  // Whether a read may be kept under the kernel's notices of changes, which let each change join
  // it without a read. Ending the watch, when the snapshot goes, waits some milliseconds for the
  // kernel: one that looks into a directory only once (a single conversion) ends sooner without,
  // its read kept only where the directory has settled.
  bool watch = true;
  // Whether each directory is swept of leftover parts once in the snapshot's life, as a batch into
  // one directory must to stay linear, rather than by every conversion into it, as the window's
  // are: a part whose writer was alive at one conversion may be abandoned by the next.
  bool sweepEachDirectoryOnce = false;
  // How old a directory's times must be for them to vouch for a read (directory_state.h): shorter
  // in a test that waits for it.
  std::chrono::nanoseconds settleAge = kSettleAge;
};

// One snapshot of one directory serves both the listings and the case-insensitive resolver, so
// that the two can never disagree and a directory is read once for both. A read is kept while it
// provably is the directory as it is now, on a file system that keeps a directory's times and gives
// notice of its changes: either watched by the kernel's notices of changes since before it was
// read, each notice then joining it whoever made the change (a batch into one directory stays
// linear, another program busy beside it too), or already old when it was read (so that a change
// straight after the read cannot carry the same times) while its times, size and link count stay
// as they were. Any other change makes the next use read afresh, but for a batch's look-ups where
// the kernel gives no notices: see NoteNewEntry.
// Owned by whoever looks into directories (a batch, a window) and passed to every look-up it
// makes, so that the listings, the resolver, the case-folding detection and the sweep of leftover
// parts share what they have read, and what the owner has learned of each directory; the files
// found through it are read and written through its owner's calls.
class DirectorySnapshot {
 public:
  explicit DirectorySnapshot(SnapshotUse use = {}, FileCalls& calls = SystemFileCalls());
  ~DirectorySnapshot();
  DirectorySnapshot(const DirectorySnapshot&) = delete;
  DirectorySnapshot& operator=(const DirectorySnapshot&) = delete;

  // The entries of the directory, "." and ".." left out, links followed afresh (a link's target
  // can change without its directory changing). Null when it cannot be read.
  std::shared_ptr<const std::vector<DirectoryEntry>> Entries(const std::string& path);

  // The entry of the directory that the name means: the one spelled exactly so, else the first in
  // byte order of those that match without regard to ASCII case; nothing when none does or the
  // directory cannot be read. A name spelled exactly needs no read of the directory, so it is also
  // found in one that can be searched but not read.
  NameSearch FindEntry(const std::string& directory, std::string_view name);

  // Reads the directory in the background, so that the first listing need not wait for all of
  // it: the first use waits for what is left of the read, and takes it by the same rules as any
  // kept one. Where the directory has settled, its watch follows the read (early_read.h), and no
  // use waits for it. Once, before the first use; later calls do nothing.
  void StartReading(const std::string& path);
  // Waits for the read that StartReading began and the watch that follows it to end, the watch
  // taken over or given up, without waiting for a use to have looked at the directory first. The
  // program never needs to; it stays so that a test can wait for the takeover it checks.
  void AwaitStartedReading();

  // An entry that the program has just put in place itself, a regular file, new or in place of
  // the entry of that name: a batch is under way in its directory. Under the notices, the entry's
  // notice tells of it. Where the notices are wanted but the kernel gives none, the batch's later
  // look-ups in that directory answer from what it has seen (the read made once it had begun, its
  // own entries, each entry found since, the spelling asked for looked up first) rather than read
  // the directory again for each name; the next listing reads it afresh.
  void NoteNewEntry(const std::string& path, bool replaced);

  FileCalls& Calls() const { return m_calls; }
  // A serial for the next hidden part that the owner's conversions write, each thread's its own.
  // Another owner's part of the same name, in the same process, makes the creation take the next.
  unsigned NextPartSerial();

  // Whether the directory, `found` being it as found, is to be swept of leftover parts now
  // (leftover_parts.h): each time, but only the first for an owner that sweeps each directory
  // once. The same directory by the same name: one made afresh where another was gets a sweep of
  // its own, though it may carry the old one's inode number.
  bool SweepDue(const std::string& directory, const struct stat& found);

  // Whether the directory, as spelled, folds case (case_folding.h): nothing until one of its
  // entries has told. KeepFoldsCase keeps what an entry told unless an answer is kept already, one
  // for each directory in the owner's life, and returns the answer kept.
  std::optional<bool> FoldsCase(const std::string& directory);
  bool KeepFoldsCase(const std::string& directory, bool folds);

  // What the threads that use it share, defined where it is kept.
  struct Shared;

 private:
  std::unique_ptr<Shared> m_shared;
  FileCalls& m_calls;
};

}  // namespace quavermill
