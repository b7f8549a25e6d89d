#pragma once

#include <string>

namespace quavermill {

// A path the program worked with (absolute, folded), as the user reads it: within the directory
// the user named for the output (--output's, or the FILE's own, which is the current directory
// for a FILE without a "/"), by that directory as typed, as cp -v shows its destinations; any
// other path in full.
class ShownPaths {
 public:
  // The directory as typed, and what it was expanded to, ending in "/".
  ShownPaths(std::string typedDirectory, std::string expandedDirectory);

  std::string Show(const std::string& path) const;

 private:
  std::string m_typed;  // without its trailing "/"s, but "/" for the root
  bool m_typedNone;     // no directory typed at all: the current one
  std::string m_expanded;
};

}  // namespace quavermill
