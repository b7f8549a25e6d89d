#pragma once

#include <QAccessibleInterface>
#include <QLineEdit>

namespace quavermill {

// What a screen reader finds of a text field: Qt's own line edit, found inside the group box that
// frames it (accessible_nesting.h), except that the text before, at or after an offset is found by
// our own code; Qt 6.4's never returns for some questions (the word at the end of the text, or at
// the start of "*.*"), and the program would stall with it.
QAccessibleInterface* MakeAccessibleEditField(QLineEdit* field);

}  // namespace quavermill
