#pragma once

#include <QIcon>

namespace quavermill {

// One of the program's own icons, "APPICON_L" or "APPICON_R": 32 by 32 pixels in 16 colours,
// and APPICON_L also drawn at 16 and 24 for title bars and taskbars.
QIcon LoadIcon(const char* name);

}  // namespace quavermill
