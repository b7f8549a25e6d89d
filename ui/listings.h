#pragma once

#include <string>

class QWidget;

namespace quavermill {

class DirectorySnapshot;

// FileList gets the files matching the pattern's last part, in the directory it names (which
// becomes current); PathText shows the current directory.
void ListFiles(QWidget* window, DirectorySnapshot& directories, const std::string& pathPattern);
// DirectoryList gets the current directory's subdirectories and its parent; PathText shows it.
void ListDirectories(QWidget* window, DirectorySnapshot& directories);

}  // namespace quavermill
