#include "shown_paths.h"

#include "platform/text/ascii_case.h"
#include "platform/text/path_parts.h"

namespace quavermill {

ShownPaths::ShownPaths(std::string typedDirectory, std::string expandedDirectory)
    : m_typed(WithoutTrailingSlashes(typedDirectory)),
      m_typedNone(typedDirectory.empty()),
      m_expanded(std::move(expandedDirectory)) {}

// A directory typed in another case is found as stored, so that the paths within it are spelled
// as stored: they are still within the directory typed.
std::string ShownPaths::Show(const std::string& path) const {
  if (EqualIgnoringAsciiCase(path, m_expanded) || EqualIgnoringAsciiCase(path + "/", m_expanded)) {
    return m_typedNone ? "." : m_typed;
  }
  if (!EqualIgnoringAsciiCase(std::string_view(path).substr(0, m_expanded.size()), m_expanded)) {
    return path;
  }
  std::string within = path.substr(m_expanded.size());
  if (m_typedNone) return within;
  return m_typed == "/" ? "/" + within : m_typed + "/" + within;
}

}  // namespace quavermill
