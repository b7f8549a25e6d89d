#pragma once

#include <string>

#include "platform/text/part_names.h"

namespace quavermill {

class DirectorySnapshot;

// Where no unnamed file can be made, a conversion writes a hidden "part" beside its destination,
// which a program killed outright (kill -9) cannot remove. Each part's name carries its writer's
// process id, and the writer holds a lock on it for as long as it lives, so that a later run can
// tell a part whose writer is gone from one still being written.

// The parts' names are those of platform/text/part_names.h, included here for their writers.

// Marks the part as being written, for as long as the descriptor (or a copy of it) stays open.
void HoldPart(int fd);

// Removes the parts in the directory whose writers are gone: the process the name carries has
// ended, and no one holds the part's lock. The directory is read through the snapshot, which
// tells whether it is due: by every conversion into it, but once for a batch, which so stays
// linear in one directory.
void SweepLeftoverParts(DirectorySnapshot& snapshot, const std::string& directory);

}  // namespace quavermill
