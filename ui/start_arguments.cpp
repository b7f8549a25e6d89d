/*
 * Splits a command line into the part Qt will read and the file names after "--", then decides
 * whether what remains names at most one file. Reading stops early when help or version is asked
 * for. The check made ahead of Qt works on a copy of the argument list from which Qt's options are
 * dropped, and hands that copy to the same rule that judges a list Qt has already reduced, so both
 * give the same wording for the same mistake.
 */
#include "start_arguments.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace quavermill {

namespace {

// Qt 6.4's own options, each also with "--": those of every platform, of its widgets, and of xcb
// (-display, -geometry, -icon, -name, -title, -visual, -nograb, -dograb).
constexpr std::array<std::string_view, 17> kQtOptionsWithValue = {"-platform",
                                                                  "-platformpluginpath",
                                                                  "-platformtheme",
                                                                  "-plugin",
                                                                  "-qwindowgeometry",
                                                                  "-qwindowicon",
                                                                  "-qwindowtitle",
                                                                  "-session",
                                                                  "-qmljsdebugger",
                                                                  "-style",
                                                                  "-stylesheet",
                                                                  "-display",
                                                                  "-geometry",
                                                                  "-icon",
                                                                  "-name",
                                                                  "-title",
                                                                  "-visual"};
constexpr std::array<std::string_view, 7> kQtFlags = {
    "-reverse", "-testability", "-widgetcount", "-qdebug", "-qdevel", "-nograb", "-dograb"};
// The value sits in the same argument here, so these are matched by prefix and no following
// argument is skipped: "-style=fusion" is one argument, "-style fusion" is two.
constexpr std::array<std::string_view, 3> kQtOptionsWithEquals = {
    "-style=", "-stylesheet=", "-qmljsdebugger="};

// Takes off one dash only, so "--platform" becomes "-platform" and matches the tables. The result
// is a view into the caller's text.
std::string_view AsQtReadsIt(std::string_view argument) {
  if (argument.starts_with("--")) argument.remove_prefix(1);
  return argument;
}

bool IsIn(std::string_view argument, const auto& options) {
  return std::find(options.begin(), options.end(), argument) != options.end();
}

bool IsQtFlag(std::string_view argument) {
  return IsIn(argument, kQtFlags) ||
         std::any_of(kQtOptionsWithEquals.begin(), kQtOptionsWithEquals.end(),
                     [&](std::string_view option) { return argument.starts_with(option); });
}

}  // namespace

const char* const kWindowUsage =
    "Usage: quavermill [OPTION]... [FILE]\n"
    "Open the window that turns raw 8-bit sound files into WAVE files at a chosen\n"
    "sample rate and plays them: in the current directory, or in FILE's directory\n"
    "with FILE picked, ready for Convert or Test.\n"
    "\n"
    "  -h, --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Qt's own options, such as -platform NAME or -style STYLE, are taken as well.\n"
    "A FILE whose name begins with '-' is given after '--'.\n"
    "\n"
    "Exit status: 0 once the window is closed, 1 if it cannot start, 2 for a usage\n"
    "error.\n"
    "Full documentation: man quavermill\n";

// QUAVERMILL_VERSION has to be a string literal, since it is joined to its neighbours at compile
// time.
const char* const kWindowVersion = "quavermill (Quavermill Converter) " QUAVERMILL_VERSION
                                   "\n"
                                   "Copyright (C) 2026 the Quavermill Converter developers\n"
                                   "License MIT: <https://opensource.org/license/mit>.\n"
                                   "This is free software: you are free to change and "
                                   "redistribute it.\n"
                                   "There is NO WARRANTY, to the extent permitted by law.\n";

// argv[0] must exist, as it is read unconditionally. The pointers kept for Qt are argv's own, so
// argv's strings must outlive the result.
StartArguments ReadStartArguments(int argc, char** argv) {
  StartWindow start;
  start.forQt.push_back(argv[0]);
  int i = 1;
  for (; i < argc && std::string_view(argv[i]) != "--"; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") return ShowHelp{};
    if (argument == "--version") return ShowVersion{};
    start.forQt.push_back(argv[i]);
  }
  start.forQt.push_back(nullptr);
  // Without "--", i equals argc and there is nothing to take; with "--" last, the range is empty.
  if (i < argc) start.afterDashes.assign(argv + i + 1, argv + argc);
  return start;
}

std::variant<std::optional<std::string>, StartUsageError> FileToOpen(
    int argc, char** argv, const std::vector<std::string>& afterDashes) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    // A lone "-" is a name, as it is to GNU's tools.
    if (argument.size() > 1 && argument.front() == '-') {
      return StartUsageError{"unknown option '" + std::string(argument) + "'"};
    }
    files.emplace_back(argument);
  }
  // Names from both sides count together, so "a.raw -- b.raw" is refused as two files.
  files.insert(files.end(), afterDashes.begin(), afterDashes.end());
  if (files.size() > 1) return StartUsageError{"only one FILE can be opened"};
  if (files.empty()) return std::nullopt;
  return files.front();
}

std::optional<StartUsageError> MisuseOnAnyPlatform(const StartWindow& start) {
  std::vector<char*> left = {start.forQt.front()};
  // Leaves out the closing null pointer, which must not be read as text.
  std::size_t count = start.forQt.size() - 1;
  for (std::size_t i = 1; i < count; ++i) {
    std::string_view argument = AsQtReadsIt(start.forQt[i]);
    if (IsIn(argument, kQtOptionsWithValue)) {
      // Steps over the option's value: "-platform xcb a.raw" leaves only the program's name and
      // "a.raw". If the option comes last, i passes count and the loop ends.
      ++i;
    } else if (!IsQtFlag(argument)) {
      // Kept as typed, not as AsQtReadsIt shortened it, so the error quotes the user's own
      // spelling.
      left.push_back(start.forQt[i]);
    }
  }
  auto file = FileToOpen(static_cast<int>(left.size()), left.data(), start.afterDashes);
  // Only the error matters at this point; a file name that was found is dropped.
  if (auto* misuse = std::get_if<StartUsageError>(&file)) return *misuse;
  return std::nullopt;
}

}  // namespace quavermill
