#pragma once

#include "conversion_error.h"
#include "platform/system/failure.h"

namespace quavermill {

// Why a conversion or a load failed: the code the window shows, and what the system said of which
// path, for a caller that shows more.
struct ConversionFailure {
  ConversionError code;
  Failure cause;
};

template <typename T>
using ConversionResult = Result<T, ConversionFailure>;
using ConversionOutcome = BasicOutcome<ConversionFailure>;

}  // namespace quavermill
