#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "file_identity.h"
#include "platform/system/failure.h"
#include "platform/system/file_calls.h"
#include "platform/system/unique_fd.h"

namespace quavermill {

class DirectorySnapshot;

// The regular file that the path names, found without regard to case, links followed: what
// SourceFile::Open takes, or why it names none.
Result<std::string> RegularFileAt(DirectorySnapshot& directories, const std::string& path);

// A sound file opened for reading only.
class SourceFile {
 public:
  // Nothing but a regular file (or a link to one) opens: a FIFO would block and a device might
  // never end.
  static Result<SourceFile> Open(DirectorySnapshot& directories, const std::string& path);

  std::int64_t Size() const { return m_size; }
  // The file that was opened, whatever has become of its name since.
  FileIdentity Identity() const { return m_identity; }
  // For a copy that moves the bytes inside the kernel.
  int Fd() const { return m_fd.Get(); }
  FileCalls& Calls() const { return *m_calls; }
  bool SeekTo(std::int64_t offset);
  // Done only when every byte of the buffer was read: a read error and an early end both fail.
  Outcome ReadExactly(std::span<std::byte> buffer);

 private:
  SourceFile(FileCalls& calls, UniqueFd fd, std::int64_t size, FileIdentity identity)
      : m_calls(&calls), m_fd(std::move(fd)), m_size(size), m_identity(identity) {}

  FileCalls* m_calls;
  UniqueFd m_fd;
  std::int64_t m_size;
  FileIdentity m_identity;
};

}  // namespace quavermill
