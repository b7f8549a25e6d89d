#include "accessible_nesting.h"

#include "controls.h"

namespace quavermill {

namespace {

bool FollowsGroups(QWidget* control) {
  return dynamic_cast<ControlAccessible*>(QAccessible::queryAccessibleInterface(control));
}

// The group box, or else the window, that holds the control: of the group boxes framing it, the
// smallest.
QWidget* Holder(QWidget* control) {
  QWidget* window = control->parentWidget();
  if (!FollowsGroups(control)) return window;
  QWidget* holder = window;
  for (QWidget* candidate : ControlsInCreationOrder(window)) {
    if (candidate == control || !qobject_cast<GroupBox*>(candidate)) continue;
    if (!candidate->geometry().contains(control->geometry())) continue;
    if (holder == window || holder->geometry().contains(candidate->geometry())) holder = candidate;
  }
  return holder;
}

}  // namespace

QAccessibleInterface* ControlAccessible::parent() const {
  return QAccessible::queryAccessibleInterface(Holder(widget()));
}

QList<QWidget*> HeldControls(const QWidget* holder) {
  const QWidget* window = qobject_cast<const GroupBox*>(holder) ? holder->parentWidget() : holder;
  QList<QWidget*> held;
  for (QWidget* control : ControlsInCreationOrder(window)) {
    // The holder's own member on the way out from the control, if the way passes the holder.
    QWidget* member = control;
    QWidget* outer = Holder(control);
    while (outer != holder && outer != window) {
      member = outer;
      outer = Holder(outer);
    }
    if (outer == holder && !held.contains(member)) held.append(member);
  }
  return held;
}

}  // namespace quavermill
