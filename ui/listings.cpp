/*
 * Fills the two lists through DlgDirList. The directory list's pattern names no directory, so
 * ListFiles, which may change the current one, has to run first.
 */
#include "listings.h"

#include "control_ids.h"
#include "window_system/directory_listing.h"

namespace quavermill {

void ListFiles(QWidget* window, DirectorySnapshot& directories, const std::string& pathPattern) {
  DlgDirList(window, directories, pathPattern, ControlId::FileList, ControlId::PathText,
             DDL_READWRITE);
}

void ListDirectories(QWidget* window, DirectorySnapshot& directories) {
  DlgDirList(window, directories, "*.*", ControlId::DirectoryList, ControlId::PathText,
             DDL_EXCLUSIVE | DDL_DRIVES | DDL_DIRECTORY);
}

}  // namespace quavermill
