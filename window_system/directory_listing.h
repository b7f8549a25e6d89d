#pragma once

#include <string>

#include "platform/directories/directory_snapshot.h"

class QWidget;

namespace quavermill {

enum DirListType : unsigned {
  DDL_READWRITE = 0x0000,
  DDL_DIRECTORY = 0x0010,
  DDL_DRIVES = 0x4000,
  DDL_EXCLUSIVE = 0x8000,
};

// Moves into the directory that the path pattern names up to its last "/" (found without regard to
// case; when it cannot be entered the current directory stays) and fills the list with what the
// current directory holds that matches the pattern's last part: its regular files (links to them
// too) by name, or with DDL_DIRECTORY its subdirectories as "[name]" and the parent as "[..]", or
// with DDL_EXCLUSIVE only those. Names that begin with a dot are hidden, and there are no drives.
// The directory is read through the snapshot given. The static text, unless 0, shows the current
// directory. False when the directory could not be
// entered or read.
bool DlgDirList(QWidget* window, DirectorySnapshot& directories, const std::string& pathPattern,
                int listId, int staticId, unsigned fileType);

// The selected entry of a list that DlgDirList filled: a file as its bare name, a directory as
// "name/", the parent as "../"; empty when nothing is selected.
std::string DlgDirSelect(QWidget* window, int listId);

}  // namespace quavermill
