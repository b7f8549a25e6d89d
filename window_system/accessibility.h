#pragma once

#include <QWidget>

namespace quavermill {

// A screen reader finds the window as a dialog, and its controls in the order that Tab goes
// through them: the order they were made, not the stacking that Qt would report. Those that a
// group box frames it finds inside that group box.
void PresentAsDialog(QWidget* window);

// A box that only tells something, closed by OK, is found by a screen reader as an alert, as a
// message box is, so that every line of it is read out as it opens: of a dialog, Orca reads out
// only the lines of three words or more.
void PresentAsAlert(QWidget* box);

// A text that a window presented as a dialog paints itself, such as a banner, is found by a screen
// reader as a label over the area (in the window's coordinates) where it is painted, after the
// controls.
void PresentPaintedText(QWidget* window, const QRect& area, const QString& text);

// The interfaces of our own that a screen reader is given for the controls, in place of Qt's, are
// made from here on: called before any control is asked for one.
void InstallAccessibleInterfaces();

}  // namespace quavermill
