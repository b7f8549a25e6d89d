#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "ui/controls.h"
#include "ui/notification.h"

// A window that records every notification its controls send, and may react to each.
class RecordingWindow : public QWidget, public NotificationTarget {
 public:
  RecordingWindow();

  void OnNotification(const Notification& notification) override;
  // The codes received from one control, in order.
  std::vector<int> CodesFrom(int id) const;
  QWidget* Add(ControlKind kind, int id, const QString& caption = {});
  // Shown and active, as a person would find it.
  void ShowActive();

  std::vector<Notification> notifications;
  std::function<void(const Notification&)> reaction;
};

// Runs the action on the next modal widget once it is open, from a fresh timer each time.
void WhenModalOpens(std::function<void(QWidget* modal)> action);
