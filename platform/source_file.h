#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "unique_fd.h"

// Whether the path names what SourceFile::Open takes, so that a name no conversion could read is
// reported as such before anything is decided about its output.
bool NamesSourceFile(const std::string& path);

// A sound file opened for reading only.
class SourceFile {
 public:
  // Nothing but a regular file (or a link to one) opens: a FIFO would block and a device might
  // never end.
  static std::optional<SourceFile> Open(const std::string& path);

  std::int64_t Size() const { return m_size; }
  // For a copy that moves the bytes inside the kernel.
  int Fd() const { return m_fd.Get(); }
  bool SeekTo(std::int64_t offset);
  // True only when every byte of the buffer was read: a read error and an early end both fail.
  bool ReadExactly(std::span<std::byte> buffer);

 private:
  SourceFile(UniqueFd fd, std::int64_t size) : m_fd(std::move(fd)), m_size(size) {}

  UniqueFd m_fd;
  std::int64_t m_size;
};
