/*
 * Holds the process-wide failure code and finds its message; taking the message resets the code,
 * so read the code first.
 */
#include "conversion_error.h"

namespace quavermill {

namespace {

ConversionError g_conversionError = ceSuccess;

}  // namespace

std::int16_t GetConversionError() { return g_conversionError; }

const char* TakeConversionMessage() {
  const char* message = ErrorMessages[g_conversionError];
  g_conversionError = ceSuccess;
  return message;
}

void SetConversionError(ConversionError error) { g_conversionError = error; }

}  // namespace quavermill
