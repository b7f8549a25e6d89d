#pragma once

#include <QWidget>

namespace quavermill {

// A screen reader finds the window as a dialog, and its controls in the order that Tab goes
// through them: the order they were made, not the stacking that Qt would report.
void PresentAsDialog(QWidget* window);

// The interfaces of our own that a screen reader is given for the controls, in place of Qt's, are
// made from here on: called before any control is asked for one.
void InstallAccessibleInterfaces();

}  // namespace quavermill
