#pragma once

#include <cstdint>

#include "destination_file.h"
#include "source_file.h"

namespace quavermill {

enum class SpliceOutcome { Copied, Failed, Refused };

struct SpliceResult {
  SpliceOutcome outcome;
  Failure failure = {};  // why, where it failed
};

// Moves the source's next `length` bytes to the destination's end through a pipe, so that each
// byte is copied once, inside the kernel, and no memory of the program's holds it. Failed when the
// source ends early or either file fails, with the cause. Refused where a file system does not
// splice: then `moved` bytes have reached the destination and the source stands just after them,
// for an ordinary copy to go on from there.
SpliceResult SpliceBytes(SourceFile& source, DestinationFile& destination, std::int64_t length,
                         std::int64_t& moved);

}  // namespace quavermill
