#pragma once

#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "window_system/controls.h"
#include "window_system/notification.h"

namespace quavermill {

// A window that records every notification its controls send, and may react to each.
class RecordingWindow : public QWidget, public NotificationTarget {
  Q_OBJECT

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

// Whether the condition comes true within two seconds of events: what a key or a click starts
// may end later, as a box answered on a timer does.
bool Eventually(const std::function<bool()>& condition);

// Runs the action on the next modal widget once it is open, from a fresh timer each time.
void WhenModalOpens(std::function<void(QWidget* modal)> action);

// Answers each message box that opens, in turn, with the next of the given buttons (OK once they
// run out), and keeps what each one showed.
class MessageBoxAnswerer {
 public:
  explicit MessageBoxAnswerer(std::vector<QMessageBox::StandardButton> answers = {});

  struct Seen {
    std::string caption;
    std::string text;
    QMessageBox::Icon icon;
    bool underWaitCursor;
  };
  std::vector<Seen> seen;

 private:
  void AnswerOpenBox();

  std::vector<QMessageBox::StandardButton> m_answers;
  QTimer m_timer;
};

}  // namespace quavermill
