#pragma once

#include <climits>

namespace quavermill {

// The buffers into which the handlers read their fields, the terminating NUL counted: the file
// name one character longer than a path can be, so that a longer text is seen to be too long
// and fails instead of being cut to another name; the typed rate nine characters.
inline constexpr int kFileNameBufferSize = PATH_MAX + 1;
inline constexpr int kRateBufferSize = 10;

}  // namespace quavermill
