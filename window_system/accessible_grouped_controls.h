#pragma once

#include <QAccessibleInterface>

#include "controls.h"

namespace quavermill {

// A group box as a screen reader finds it: a panel with its title that holds the controls it
// frames, in the order of Tab.
QAccessibleInterface* MakeAccessibleGroupBox(GroupBox* groupBox);

// A radio button as Qt presents one, found inside its group box. A reader's toggle is a click, as
// the mouse's or the mnemonic's, so that the window hears of it.
QAccessibleInterface* MakeAccessibleRadioButton(RadioButton* radio);

}  // namespace quavermill
