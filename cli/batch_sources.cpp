#include "batch_sources.h"

#include "platform/file_identity.h"

void BatchSources::Add(std::string_view named, const std::string& fullPath) {
  // A file named twice is reported by its first name.
  if (std::optional<FileIdentity> identity = IdentityOfExisting(fullPath)) {
    m_named.try_emplace(*identity, named);
  }
}

std::optional<std::string_view> BatchSources::ReplacedBy(
    const std::optional<FileIdentity>& replaced) const {
  if (!replaced) return std::nullopt;
  auto found = m_named.find(*replaced);
  if (found == m_named.end()) return std::nullopt;
  return found->second;
}
