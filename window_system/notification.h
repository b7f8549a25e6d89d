#pragma once

class QWidget;

// The codes with which controls report to their window.
enum NotificationCode : int {
  BN_CLICKED = 0,
  LBN_SELCHANGE = 1,
  LBN_DBLCLK = 2,
  LBN_SETFOCUS = 4,
  LBN_KILLFOCUS = 5,
  EN_SETFOCUS = 0x100,
  EN_KILLFOCUS = 0x200,
  EN_CHANGE = 0x300,
};

struct Notification {
  int id;
  QWidget* control;
  NotificationCode code;
};

// A window to which its controls report every notification, whatever its code.
class NotificationTarget {
 public:
  virtual void OnNotification(const Notification& notification) = 0;

 protected:
  ~NotificationTarget() = default;
};

// Delivered at once, before the call returns, to the window that holds the control.
void Notify(QWidget* control, NotificationCode code);
