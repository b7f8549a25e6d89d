#include "listings.h"

#include "control_ids.h"
#include "window_system/directory_listing.h"

namespace quavermill {

void ListFiles(QWidget* window, const std::string& pathPattern) {
  DlgDirList(window, pathPattern, ControlId::FileList, ControlId::PathText, DDL_READWRITE);
}

void ListDirectories(QWidget* window) {
  DlgDirList(window, "*.*", ControlId::DirectoryList, ControlId::PathText,
             DDL_EXCLUSIVE | DDL_DRIVES | DDL_DIRECTORY);
}

}  // namespace quavermill
