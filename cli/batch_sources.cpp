/*
 * Indexes the sources by file identity and by folded path, both leading to the name the user
 * typed. ReplacedBy sees only what Add has already stored.
 */
#include "batch_sources.h"

#include "platform/directories/directory_snapshot.h"

namespace quavermill {

void BatchSources::Add(DirectorySnapshot& directories, std::string_view named,
                       const std::string& fullPath) {
  std::optional<ExistingFile> file = FindExistingFile(directories, fullPath);
  // A FILE that is not found gets no entry.
  if (!file) return;
  // A file named twice is reported by its first name.
  m_named.try_emplace(file->identity, named);
  if (std::optional<std::string> folded = m_folding.FoldedPathOf(file->path)) {
    m_namedByFoldedPath.try_emplace(std::move(*folded), named);
  }
}

std::optional<std::string_view> BatchSources::ReplacedBy(const FileIdentity& replaced,
                                                         const std::string& writtenPath) {
  if (auto found = m_named.find(replaced); found != m_named.end()) return found->second;
  // Reached only when the identity is unknown; without a folded path there is no second key to
  // try.
  std::optional<std::string> folded = m_folding.FoldedPathOf(writtenPath);
  if (!folded) return std::nullopt;
  auto found = m_namedByFoldedPath.find(*folded);
  if (found == m_namedByFoldedPath.end()) return std::nullopt;
  return found->second;
}

}  // namespace quavermill
