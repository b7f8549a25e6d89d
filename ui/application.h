#pragma once

namespace quavermill {

// The whole program: makes the main window, shows it (on the one file named in the arguments, if
// any) and runs until it is closed. Gives the exit code: 0 after a normal end.
int RunApplication(int argc, char** argv);

}  // namespace quavermill
