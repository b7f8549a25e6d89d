#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "unique_fd.h"

// A file written under a temporary name beside its destination and renamed over it only once it
// is complete, so that a failure leaves no partial file and keeps an earlier one intact.
class DestinationFile {
 public:
  // Fails when the directory is missing or not writable, or when the destination exists and is a
  // directory or read-only.
  static std::optional<DestinationFile> Create(const std::string& path);

  DestinationFile(DestinationFile&& other) noexcept;
  DestinationFile& operator=(DestinationFile&&) = delete;
  ~DestinationFile();

  // True only when every byte was written.
  bool Write(std::span<const std::byte> bytes);
  // Puts the written file in the destination's place; on failure the destination is as it was.
  bool Commit();

 private:
  DestinationFile(UniqueFd fd, std::string temporaryPath, std::string finalPath);

  UniqueFd m_fd;
  std::string m_temporaryPath;  // empty once committed or moved from
  std::string m_finalPath;
};
