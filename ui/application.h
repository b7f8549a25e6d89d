#pragma once

#include <memory>

#include "platform/directories/directory_snapshot.h"

namespace quavermill {

// The whole program: makes the main window, shows it (on the one file named in the arguments, if
// any) and runs until it is closed. The window reads the directories through the snapshot given.
// Gives the exit code: 0 after a normal end.
int RunApplication(int argc, char** argv, std::unique_ptr<DirectorySnapshot> directories);

}  // namespace quavermill
