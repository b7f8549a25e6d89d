#pragma once

#include <climits>

// The buffers into which the handlers read their fields, the terminating NUL counted: the file
// name as long as a path can be, the typed rate nine characters.
inline constexpr int kFileNameBufferSize = PATH_MAX;
inline constexpr int kRateBufferSize = 10;
