#pragma once

#include <ostream>

#include "command_line.h"

// Does each file in turn, the remaining ones also after a failure, and reports every failure as
// "quavermill-cli: FILE: message" on `errors`; with --verbose, each file written as
// "'FILE' -> 'OUTPUT'" on `output`. The exit status: 0 when every file succeeded, otherwise 1.
int RunBatch(const BatchRequest& request, std::ostream& output, std::ostream& errors);
