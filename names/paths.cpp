#include "paths.h"

#include <algorithm>
#include <climits>

#include "platform/directories/case_path.h"
#include "platform/directories/current_directory.h"
#include "platform/text/path_parts.h"
#include "text_conversion.h"

namespace quavermill {

namespace {

constexpr std::size_t kMaxPathLength = PATH_MAX - 1;
// The system's own bound on the links followed in one walk: past it, a loop or a chain too long.

// The components of an absolute path walked as the system walks them, into "/a/b" form (empty for
// the root). "." is passed over, and ".." takes the last name back off as text, never above the
// root, where that is what the system would reach: after a directory, or a name that is not
// there. After a symbolic link the walk goes on from the link's target, since ".." leads to the
// target's parent. Nothing when the walk reaches no file: ".." after a file, a component longer
// than any name, too many links.
std::optional<std::string> Walk(DirectorySnapshot& snapshot, std::string path) {
  std::string walked;
  int hops = 0;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = std::min(path.find('/', start), path.size());
    std::string_view component = std::string_view(path).substr(start, end - start);
    start = end + 1;
    if (component.size() > NAME_MAX) return std::nullopt;
    if (component.empty() || component == ".") continue;
    if (component != "..") {
      walked += '/';
      walked += component;
      continue;
    }
    if (walked.empty()) continue;
    PathEntry entry = LookUpEntry(snapshot, walked);
    if (entry.kind == PathEntry::Kind::Other) return std::nullopt;
    walked.erase(walked.rfind('/'));
    if (entry.kind != PathEntry::Kind::SymbolicLink) continue;
    if (++hops > kMaxLinkHops) return std::nullopt;
    if (entry.linkTarget.starts_with('/')) walked.clear();
    path = entry.linkTarget + "/.." + path.substr(end);
    start = 0;
  }
  return walked;
}

}  // namespace

std::optional<std::string> ExpandPath(DirectorySnapshot& snapshot, std::string_view typed) {
  if (typed.starts_with('/')) return ExpandPathFrom(snapshot, typed, std::nullopt);
  return ExpandPathFrom(snapshot, typed, CurrentDirectory());
}

std::optional<std::string> ExpandPathFrom(DirectorySnapshot& snapshot, std::string_view typed,
                                          const std::optional<std::string>& currentDirectory) {
  // The system refuses a longer text whatever it folds to; taking it would mean cutting it.
  if (typed.size() > kMaxPathLength) return std::nullopt;
  std::string full(typed);
  if (!typed.starts_with('/')) {
    if (!currentDirectory) return std::nullopt;
    full = *currentDirectory + "/" + full;
  }
  std::optional<std::string> result = Walk(snapshot, std::move(full));
  if (!result) return std::nullopt;
  if (result->empty() || typed.empty() || typed.ends_with('/')) *result += '/';
  if (result->size() > kMaxPathLength) return std::nullopt;
  return result;
}

PathParts SplitPath(std::string_view fullPath) {
  std::size_t nameStart = fullPath.size() - NameOf(fullPath).size();
  std::string_view file = fullPath.substr(nameStart);
  std::size_t dot = file.rfind('.');
  if (dot == 0 || dot == std::string_view::npos) dot = file.size();
  return {std::string(fullPath.substr(0, nameStart)), std::string(file.substr(0, dot)),
          std::string(file.substr(dot))};
}

std::optional<ConversionPaths> PathsForConversion(DirectorySnapshot& snapshot,
                                                  std::string_view typed) {
  std::optional<std::string> full = ExpandPath(snapshot, typed);
  if (!full) return std::nullopt;
  return ConversionPaths{*full, DestinationFor(*full, std::nullopt)};
}

std::string DestinationFor(std::string_view fullSource,
                           const std::optional<std::string>& fullOutputDirectory) {
  PathParts parts = SplitPath(fullSource);
  return fullOutputDirectory.value_or(parts.directory) + AnsiUpper(parts.name) + ".WAV";
}

}  // namespace quavermill
