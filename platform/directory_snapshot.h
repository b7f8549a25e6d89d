#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "directory_entries.h"

// One snapshot of one directory serves both the listings and the case-insensitive resolver, so
// that the two can never disagree and a directory is read once for both. It is kept while the
// directory provably has not changed: the same directory, its times, size and link count as they
// were, on a file system that keeps them; and either already old when it was read (so that a
// change straight after the read cannot carry the same times) or watched by the kernel's notices
// of changes since before it was read. Under that watch, the program's own new entries join the
// snapshot without a reread (a batch into one directory stays linear), while any other change
// makes the next use read afresh.

// The entries of the directory, "." and ".." left out, links followed afresh (a link's target can
// change without its directory changing). Null when it cannot be read.
std::shared_ptr<const std::vector<DirectoryEntry>> DirectoryEntries(const std::string& path);

// The entry of the directory ("" is the current one) that the name means: the one spelled exactly
// so, else the first in byte order of those that match without regard to ASCII case; nothing when
// none does or the directory cannot be read. A name spelled exactly needs no read of the
// directory, so it is also found in one that can be searched but not read.
struct NameSearch {
  bool directoryFound;  // the directory exists as spelled
  std::optional<std::string> entry;
};
NameSearch FindEntry(const std::string& directory, std::string_view name);

// Reads the directory for the snapshot in the background, so that a program's first listing need
// not wait for all of it: the first use waits for what is left of the read, and takes it by the
// same rules as any kept one. Once in a process; later calls do nothing.
void StartReadingDirectory(const std::string& path);

// Whether a snapshot may be kept under the kernel's notices of changes (the default), which let
// the program's own new entries join it without a read. Ending the watch, at the latest when the
// program ends, waits some milliseconds for the kernel: a program that looks into a directory only
// once (a single conversion) ends sooner without, its snapshot kept only where it has settled.
void WatchForChanges(bool watch);

// An entry that the program has just put in place itself, a regular file, new or in place of the
// entry of that name: the snapshot of its directory learns of it and stays kept, unless the
// directory has changed in any other way meanwhile.
void NoteNewEntry(const std::string& path, bool replaced);
