#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quavermill {

// The window's command line, read before Qt starts so that --help and --version need no display.
// Qt takes its own options (-platform NAME, -style STYLE) from the arguments before "--"; every
// argument after "--" is a FILE, whatever it looks like.
struct StartWindow {
  // The program's name and the arguments before "--", ended by a null pointer, for Qt.
  std::vector<char*> forQt;
  std::vector<std::string> afterDashes;
};
struct ShowHelp {};
struct ShowVersion {};
using StartArguments = std::variant<StartWindow, ShowHelp, ShowVersion>;

StartArguments ReadStartArguments(int argc, char** argv);

// The one FILE to open, if any, from what Qt left of the arguments before "--" (argv[0] first)
// and those after it; or why the command line is wrong.
struct StartUsageError {
  std::string reason;
};
std::variant<std::optional<std::string>, StartUsageError> FileToOpen(
    int argc, char** argv, const std::vector<std::string>& afterDashes);

// Why the command line is wrong whatever platform Qt starts on, decided before Qt asks for a
// display: FileToOpen of what is left once every option that Qt 6.4 takes on any platform (with its
// value) is taken away. What only Qt's platform of the day leaves is told once Qt has started.
std::optional<StartUsageError> MisuseOnAnyPlatform(const StartWindow& start);

extern const char* const kWindowUsage;
extern const char* const kWindowVersion;

}  // namespace quavermill
