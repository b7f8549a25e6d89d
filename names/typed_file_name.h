#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/directories/directory_snapshot.h"

namespace quavermill {

// What the text typed as a file name means to the browser.

// The commands that the text allows: Ok for a pattern, Test and Convert for a name, none for an
// empty text.
enum class ButtonRow { FileName, Pattern, Nothing };
ButtonRow RowFor(std::string_view typed);

// Where Ok goes with the text: its last part, upper case, becomes the remembered pattern, and the
// files listed are those of its directory that match the pattern. A text that names no place that
// can exist (one too long for the system among them) still gives its pattern, listed in the
// current directory. The text is taken whole, since a cut would make another pattern of its last
// part.
struct OkListing {
  std::string mask;
  std::string pathPattern;
};
OkListing ListingForOk(DirectorySnapshot& snapshot, std::string_view typed);

// The file that the window is started on, given as the user spelled it: the directory it lies in,
// to be listed, and its name as that directory holds it, the row to pick. Nothing when the text
// names nothing that a conversion could read.
struct StartFile {
  std::string directory;
  std::string name;
};
std::optional<StartFile> FileToStartOn(DirectorySnapshot& snapshot, std::string_view given);

}  // namespace quavermill
