#pragma once

#include <memory>

class QWidget;

namespace quavermill {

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

// A window to which its controls report every notification, whatever its code, from when they
// are made until the window begins to go: the focus that a closing window takes from its controls
// is then reported to nothing.
class NotificationTarget {
 public:
  NotificationTarget();
  NotificationTarget(const NotificationTarget&) = delete;
  NotificationTarget& operator=(const NotificationTarget&) = delete;

  virtual void OnNotification(const Notification& notification) = 0;

 protected:
  ~NotificationTarget();

 private:
  friend class Notifier;
  // Shared with the window's controls, which outlive this part of the window; null once it goes.
  std::shared_ptr<NotificationTarget*> m_self;
};

// A control's way to its window: the id it was made with, and the window it reports to.
class Notifier {
 public:
  explicit Notifier(QWidget* control) : m_control(control) {}

  void ReportTo(NotificationTarget& window, int id);
  // Delivered at once, before the call returns. A control that was never told its window is a
  // programming error.
  void Notify(NotificationCode code) const;

 private:
  QWidget* m_control;
  int m_id = 0;
  std::shared_ptr<NotificationTarget* const> m_window;
};

}  // namespace quavermill
