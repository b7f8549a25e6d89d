/*
 * Gives a worked-on path back in the user's spelling, by swapping the expanded directory at its
 * front for the typed one.
 */
#include "shown_paths.h"

#include "platform/text/path_parts.h"

namespace quavermill {

ShownPaths::ShownPaths(std::string typedDirectory, std::string expandedDirectory)
    : m_typed(WithoutTrailingSlashes(typedDirectory)),
      m_typedNone(typedDirectory.empty()),
      m_expanded(std::move(expandedDirectory)) {}

std::string ShownPaths::Show(const std::string& path) const {
  if (path == m_expanded || path + "/" == m_expanded) return m_typedNone ? "." : m_typed;
  // The prefix ends in "/", so with "/a/out/" the path "/a/output/x" does not match.
  if (!path.starts_with(m_expanded)) return path;
  std::string within = path.substr(m_expanded.size());
  if (m_typedNone) return within;
  return m_typed == "/" ? "/" + within : m_typed + "/" + within;
}

}  // namespace quavermill
