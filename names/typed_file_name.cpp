/*
 * Turns typed text into what the browser acts on: the buttons follow from the text alone, while
 * the listing and the start file come from expanding it through the caller's snapshot and
 * splitting the result.
 */
#include "typed_file_name.h"

#include <climits>
#include <optional>

#include "paths.h"
#include "platform/files/source_file.h"
#include "text_conversion.h"

namespace quavermill {

ButtonRow RowFor(std::string_view typed) {
  if (typed.empty()) return ButtonRow::Nothing;
  return typed.find_first_of("*?") != std::string_view::npos ? ButtonRow::Pattern
                                                             : ButtonRow::FileName;
}

OkListing ListingForOk(DirectorySnapshot& snapshot, std::string_view typed) {
  std::optional<std::string> full = ExpandPath(snapshot, typed);
  PathParts parts = SplitPath(full ? std::string_view(*full) : typed);
  // The cut can shorten the mask only where expansion failed, since an expanded path holds no
  // component longer than NAME_MAX.
  std::string mask = AnsiUpper(parts.name + parts.extension).substr(0, NAME_MAX);
  std::string pathPattern = full ? parts.directory + mask : mask;
  return {std::move(mask), std::move(pathPattern)};
}

std::optional<StartFile> FileToStartOn(DirectorySnapshot& snapshot, std::string_view given) {
  std::optional<std::string> full = ExpandPath(snapshot, given);
  if (!full) return std::nullopt;
  Result<std::string> found = RegularFileAt(snapshot, *full);
  if (!found) return std::nullopt;
  PathParts parts = SplitPath(*found);
  return StartFile{std::move(parts.directory), parts.name + parts.extension};
}

}  // namespace quavermill
