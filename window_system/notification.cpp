#include "notification.h"

#include <QWidget>

#include "controls.h"

void Notify(QWidget* control, NotificationCode code) {
  if (auto* target = dynamic_cast<NotificationTarget*>(control->window())) {
    target->OnNotification({GetDlgCtrlID(control), control, code});
  }
}
