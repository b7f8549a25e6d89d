#pragma once

#include <sys/stat.h>

#include "platform/system/file_calls.h"

namespace quavermill {

// As cp keeps them when it writes over a file: the owner and group where the system lets them be
// set (root may give a file to anyone, others their own file a group they belong to; elsewhere it
// stays the user's, as any file the user makes), and the mode after them, since a change of owner
// clears the set-id bits.
void KeepOwnerAndMode(FileCalls& calls, int fd, const struct stat& replaced);

}  // namespace quavermill
