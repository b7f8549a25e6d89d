#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/directories/directory_snapshot.h"

namespace quavermill {

// The full path that a typed name stands for, understood against the current directory:
// absolute, with "." and ".." folded (never above "/"), a trailing "/" kept. It is the file that
// the system would open for the same text: ".." after a symbolic link (found without regard to
// case, as every name is) leads to the parent of the link's target, elsewhere it takes back the
// name before it. The spelling stays as typed where no link is followed, since that is what finds
// the file first; the names the program makes are upper case where it makes them. Nothing when
// the text names no file that can exist: a text, a component or a path longer than the host
// allows, ".." after a file, a loop of links, or a relative name while the current directory
// cannot be had. Nothing is ever cut, which would name another file.
std::optional<std::string> ExpandPath(DirectorySnapshot& snapshot, std::string_view typed);

// The same against a current directory found once for many names (nothing where it could not be
// read).
std::optional<std::string> ExpandPathFrom(DirectorySnapshot& snapshot, std::string_view typed,
                                          const std::optional<std::string>& currentDirectory);

struct PathParts {
  std::string directory;  // up to and with the last "/"
  std::string name;
  std::string extension;  // from the name's last dot on, or empty
};

// A leading dot belongs to the name and starts no extension.
PathParts SplitPath(std::string_view fullPath);

// What a conversion of the typed name reads and writes: the file it names, and beside it the same
// name in upper case with ".WAV" in place of the extension. Nothing where ExpandPath gives nothing.
struct ConversionPaths {
  std::string source;
  std::string destination;
};
std::optional<ConversionPaths> PathsForConversion(DirectorySnapshot& snapshot,
                                                  std::string_view typed);

// The output of a source already expanded: in the output directory (expanded too) when one is
// given, else beside the source.
std::string DestinationFor(std::string_view fullSource,
                           const std::optional<std::string>& fullOutputDirectory);

}  // namespace quavermill
