#pragma once

#include <cstdint>

namespace quavermill {

// Why the last engine operation failed. One value for the whole process, set by ConvertSoundFile
// and LoadSoundImage as they fail; it stays set until the caller takes its message. What the
// system said of it, and of which path, comes back only from the calls that return a
// ConversionFailure (conversion_failure.h), for a caller that shows more than the message.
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

// For the operations that report through the code, when they fail.
void SetConversionError(ConversionError error);

}  // namespace quavermill
