#pragma once

#include <string>
#include <string_view>

#include "platform/system/failure.h"
#include "shown_paths.h"

namespace quavermill {

// The message, then the cause as coreutils gives it: "MESSAGE: PATH: REASON", the path left out
// where it is the FILE the line is about (`file`, as typed, or `source`, its full path), since the
// line begins with that. A path with control characters in it is quoted.
std::string WithCause(std::string_view message, const Failure& cause, const std::string& file,
                      const std::string& source, const ShownPaths& shown);

}  // namespace quavermill
