#pragma once

#include <string>
#include <string_view>

// The full path that a typed name stands for, understood against the current directory: absolute,
// with "." and ".." folded (never above "/"), each component cut to the host's longest name, the
// whole to its longest path, and upper case. A trailing "/" stays.
std::string ExpandPath(std::string_view typed);

struct PathParts {
  std::string directory;  // up to and with the last "/"
  std::string name;
  std::string extension;  // from the name's last dot on, or empty
};

// A leading dot belongs to the name and starts no extension.
PathParts SplitPath(std::string_view fullPath);

// What a conversion of the typed name reads and writes: the file it names, and beside it the same
// name with ".WAV" in place of the extension.
struct ConversionPaths {
  std::string source;
  std::string destination;
};
ConversionPaths PathsForConversion(std::string_view typed);
