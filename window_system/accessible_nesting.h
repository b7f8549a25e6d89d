#pragma once

#include <QAccessibleWidget>
#include <QList>
#include <QWidget>

namespace quavermill {

// A control's interface of our own, found by a screen reader inside the group box that frames it:
// the innermost one whose rectangle holds the control's, or the window where none does. The group
// boxes of a window are its siblings in Qt, lying over what they frame, so Qt alone would list
// everything flat under the window.
class ControlAccessible : public QAccessibleWidget {
 public:
  ControlAccessible(QWidget* control, QAccessible::Role role) : QAccessibleWidget(control, role) {}

  QAccessibleInterface* parent() const override;
};

// The controls that a screen reader finds directly in a window or in one of its group boxes, in
// the order of Tab: each group where the first control it holds comes. Only controls whose
// interface is a ControlAccessible go into a group; any other stays the window's, as Qt has it.
QList<QWidget*> HeldControls(const QWidget* holder);

}  // namespace quavermill
