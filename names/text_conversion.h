#pragma once

#include <string>
#include <utility>

#include "platform/text/ascii_case.h"

namespace quavermill {

// Names are kept in one character set, UTF-8, so no name is converted from another on its way in.
// Only ASCII letters change, so that the bytes of other characters pass unchanged.
inline std::string AnsiUpper(std::string text) { return UpperCaseAscii(std::move(text)); }

}  // namespace quavermill
