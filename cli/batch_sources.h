#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/files/file_identity.h"

namespace quavermill {

class DirectorySnapshot;

// The files that one convert command reads, so that none of its outputs replaces one of them,
// whether that file is converted before or after. Taken once, before the first conversion, so that
// each output is checked in constant time. A file is one of them by its identity, and where its
// directory folds case and may number each spelling on its own, by its folded path too.
class BatchSources {
 public:
  // The files as the user named them (the names must outlive this), with the full paths they
  // stand for (none where a name has none), looked up on `threads` threads.
  void Add(DirectorySnapshot& directories, const std::vector<std::string>& named,
           const std::vector<std::optional<std::string>>& fullPaths, unsigned threads);

  // The source, as the user named it, that writing `writtenPath`, where the file `replaced` stands,
  // would replace; nothing when it is none of them.
  std::optional<std::string_view> ReplacedBy(DirectorySnapshot& directories,
                                             const FileIdentity& replaced,
                                             const std::string& writtenPath);

 private:
  void Add(DirectorySnapshot& directories, std::string_view named,
           std::optional<ExistingFile> file);

  std::unordered_map<FileIdentity, std::string_view, FileIdentityHash> m_named;
  std::unordered_map<std::string, std::string_view> m_namedByFoldedPath;
};

}  // namespace quavermill
