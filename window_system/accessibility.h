#pragma once

#include <QWidget>

namespace quavermill {

// A screen reader finds the window as a dialog, and its controls in the order that Tab goes
// through them: the order they were made, not the stacking that Qt would report.
void PresentAsDialog(QWidget* window);

}  // namespace quavermill
