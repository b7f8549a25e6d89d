#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "destination_place.h"
#include "platform/system/file_calls.h"
#include "platform/system/unique_fd.h"

namespace quavermill {

// A file written where no one sees it and put in the destination's place only once it is
// complete, so that a failure, or the program being killed, leaves no partial file and keeps an
// earlier one intact. Where the file system allows, the file has no name at all until then, so that
// nothing is left behind whatever ends the program; elsewhere it has a hidden temporary name
// beside the destination, which InstallInterruptCleanup removes on every signal that can be
// caught, and the next conversion into that directory once kill -9 has left it behind.
class DestinationFile {
 public:
  // Fails when the directory is missing or not writable, when the destination exists and is a
  // directory or read-only, or when it is a link that someone else may have planted: in a shared
  // (sticky, world-writable) directory, a link is followed only if it belongs to the user or to
  // the directory's owner, as the kernel's protected_symlinks rule has it.
  static Result<DestinationFile> Create(const DestinationPlace& place);
  // Whether Create would put a file at the place, asked without making anything: the same checks,
  // and whether the directory may be written, failing as Create would.
  static Outcome CouldCreate(const DestinationPlace& place);

  DestinationFile(DestinationFile&& other) noexcept;
  DestinationFile& operator=(DestinationFile&&) = delete;
  ~DestinationFile();

  // For a copy that moves the bytes inside the kernel.
  int Fd() const { return m_fd.Get(); }
  FileCalls& Calls() const;
  // Where the file goes: the destination, or the file a link there leads to.
  const std::string& Path() const { return m_finalPath; }
  // Reserves room for a file of `length` bytes before it is written, where that makes writing it
  // faster; the writes still tell whether the room was there.
  void Reserve(std::int64_t length);
  // Done only when every byte was written.
  Outcome Write(std::span<const std::byte> bytes);
  // Adds every byte that reaches the file from now on to `counter`, which another thread may read.
  void CountInto(std::atomic<std::int64_t>* counter) { m_counted = counter; }
  // Bytes put into the file by its descriptor, past Write.
  void Count(std::int64_t bytes) {
    if (m_counted) *m_counted += bytes;
  }
  // Puts the written file in the destination's place; on failure the destination is as it was.
  Outcome Commit();
  // Commit then fails rather than replace an entry that someone else made meanwhile.
  void ReplaceNothing() { m_mayReplace = false; }
  // Other threads write into the same directory meanwhile: Commit then does what the rename would
  // do while it holds the directory, where it can, before and after it.
  void WriteBesideOthers() { m_besideOthers = true; }

 private:
  DestinationFile(DirectorySnapshot& directories, UniqueFd fd, std::string temporaryPath,
                  std::string finalPath, bool replaces);
  Outcome CommitUnnamed();
  bool CloseFd();

  UniqueFd m_fd;
  std::string m_temporaryPath;  // the hidden name while one exists; empty once committed
  std::string m_finalPath;
  bool m_replaces;  // an entry stood at the destination when it was created
  // The snapshot the place was found in, whose calls make the file and which is told of the entry
  // once it is in place.
  DirectorySnapshot* m_directories;
  // The entry stays what a listing took it for: a file, or a link that is followed afresh. In place
  // of anything else, the listing must be read again.
  bool m_keepsListedKind = true;
  bool m_mayReplace = true;
  bool m_besideOthers = false;
  std::atomic<std::int64_t>* m_counted = nullptr;
};

}  // namespace quavermill
