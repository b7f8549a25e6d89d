#pragma once

#include <cstdint>

namespace quavermill {

// Why the last engine operation failed. One value for the whole process; it stays set until the
// caller takes its message. What the system said of it, and of which path, is beside it in
// platform/failure_cause.h, cleared as each conversion or load starts, for a caller that shows
// more than the message.
enum ConversionError : std::int16_t {
  ceSuccess = 0,
  ceCannotOpen = 1,
  ceNoMemory = 2,
  ceIoError = 3,
};

inline constexpr char ErrorMessages[4][40] = {
    "Success",
    "Unable to Open Sound File",
    "Not Enough Memory to Load Sound File",
    "File I/O Error",
};

std::int16_t GetConversionError();
// The message for the current code, in constant storage; the code is ceSuccess afterwards.
const char* TakeConversionMessage();

// For the engine's operations, when they fail.
void SetConversionError(ConversionError error);

}  // namespace quavermill
