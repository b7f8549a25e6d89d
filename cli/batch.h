#pragma once

#include <ostream>

#include "command_line.h"

namespace quavermill {

// Does each file in turn, the remaining ones also after a failure, and reports every failure as
// "quavermill-cli: FILE: message" on `errors`, and a source named twice as cp warns of it; with
// --verbose, each file written as "'FILE' -> 'OUTPUT'" on `output`. A dry run reports the same,
// every file it would write as --verbose does, and writes nothing. The exit status: 0 when every
// file succeeded, otherwise 1.
int RunBatch(const BatchRequest& request, std::ostream& output, std::ostream& errors);

}  // namespace quavermill
