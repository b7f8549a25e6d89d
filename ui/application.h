#pragma once

// The whole program: makes the main window, shows it and runs until it is closed. Gives the exit
// code: 0 after a normal end.
int RunApplication(int argc, char** argv);
