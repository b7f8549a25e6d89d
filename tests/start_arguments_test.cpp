/*
 * Feeds a table of command lines to ReadStartArguments and MisuseOnAnyPlatform and compares the
 * reason they give with the expected one. An empty reason stands for no misuse. No QApplication is
 * made on the way.
 */
#include "ui/start_arguments.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace quavermill {

namespace {

// The misuse decided before Qt starts, of a command line split at spaces.
std::string MisuseOf(const std::string& commandLine) {
  std::vector<std::string> words = {"quavermill"};
  std::istringstream split(commandLine);
  for (std::string word; split >> word;) words.push_back(word);
  // These pointers lead into the strings' own buffers, so words must not grow once they are taken.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  // As in main, argv ends with a null that argc leaves out: "a.raw b.raw" gives argc 3 and four
  // pointers.
  argv.push_back(nullptr);
  StartArguments arguments = ReadStartArguments(static_cast<int>(words.size()), argv.data());
  // std::get throws if the arguments were read as something other than a StartWindow, which fails
  // the test.
  std::optional<StartUsageError> misuse = MisuseOnAnyPlatform(std::get<StartWindow>(arguments));
  return misuse ? misuse->reason : "";
}

TEST(StartArgumentsTest, MisuseIsDecidedBeforeQtWhateverThePlatform) {
  struct Case {
    const char* commandLine;
    const char* reason;
  };
  const Case cases[] = {
      {"", ""},
      {"a.raw", ""},
      {"-", ""},
      {"-style fusion a.raw", ""},
      {"--style fusion -reverse -style=windows --stylesheet=x.qss a.raw", ""},
      {"-platform xcb -display :0 -name x -geometry 10x10 -title t -icon i -visual v a.raw", ""},
      {"-platformtheme gtk3 -qwindowtitle t -session s -nograb -widgetcount a.raw", ""},
      // Its value is Qt's, even where it looks like an option of the program's own.
      {"-style -bogus a.raw", ""},
      {"-- -style", ""},
      {"a.raw b.raw", "only one FILE can be opened"},
      {"a.raw -- b.raw", "only one FILE can be opened"},
      {"-style fusion a.raw b.raw", "only one FILE can be opened"},
      {"-bogus a.raw", "unknown option '-bogus'"},
      {"--bogus", "unknown option '--bogus'"},
      {"-platformpluginpath=/x", "unknown option '-platformpluginpath=/x'"},
  };
  for (const Case& c : cases) EXPECT_EQ(MisuseOf(c.commandLine), c.reason) << c.commandLine;
}

}  // namespace

}  // namespace quavermill
