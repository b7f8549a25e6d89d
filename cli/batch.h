#pragma once

#include <ostream>

#include "command_line.h"

// Does each file in turn, the remaining ones also after a failure, and reports every failure as
// "quavermill-cli: FILE: message". The exit status: 0 when every file succeeded, otherwise 1.
int RunBatch(const BatchRequest& request, std::ostream& errors);
