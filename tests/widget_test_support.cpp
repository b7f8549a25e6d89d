/*
 * Lets a test drive real widgets and see what they report. RecordingWindow makes controls and
 * stores what they send, while WhenModalOpens and the answerer work from timers, because a modal
 * box blocks the code that opened it but its event loop still fires them.
 */
#include "widget_test_support.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace quavermill {

RecordingWindow::RecordingWindow() { resize(520, 330); }

void RecordingWindow::OnNotification(const Notification& notification) {
  // Stored first, so that a reaction finds the notification already in the list.
  notifications.push_back(notification);
  if (reaction) reaction(notification);
}

std::vector<int> RecordingWindow::CodesFrom(int id) const {
  std::vector<int> codes;
  for (const Notification& n : notifications) {
    if (n.id == id) codes.push_back(n.code);
  }
  return codes;
}

QWidget* RecordingWindow::Add(ControlKind kind, int id, const QString& caption) {
  // The number of children before this one gives the place, four to a column: the sixth child has
  // row 5 and goes to x 180, y 85.
  int row = static_cast<int>(children().size());
  return CreateControl(this, kind, id, caption,
                       QRect(10 + 170 * (row / 4), 10 + 75 * (row % 4), 150, 70));
}

// The window keeps the focus itself, so that no control has it when the window appears.
void RecordingWindow::ShowActive() {
  setFocusPolicy(Qt::ClickFocus);
  setFocus();
  show();
  activateWindow();
  if (!QTest::qWaitForWindowActive(this)) qWarning("the test window did not become active");
}

bool Eventually(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 2000); }

void WhenModalOpens(std::function<void(QWidget* modal)> action) {
  QTimer::singleShot(10, [action] {
    // With no modal widget yet, the wait starts over, so this may be armed before the box exists.
    if (QWidget* modal = QApplication::activeModalWidget()) {
      action(modal);
    } else {
      WhenModalOpens(action);
    }
  });
}

MessageBoxAnswerer::MessageBoxAnswerer(std::vector<QMessageBox::StandardButton> answers)
    : m_answers(std::move(answers)) {
  m_timer.setInterval(5);
  QObject::connect(&m_timer, &QTimer::timeout, [this] { AnswerOpenBox(); });
  m_timer.start();
}

void MessageBoxAnswerer::AnswerOpenBox() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!box || box->property("answered").toBool()) return;
  // Marked before the click, since the timer may fire again while the same box is still active.
  box->setProperty("answered", true);
  const QCursor* cursor = QGuiApplication::overrideCursor();
  seen.push_back({box->windowTitle().toStdString(), box->text().toStdString(), box->icon(),
                  cursor && cursor->shape() == Qt::WaitCursor});
  QMessageBox::StandardButton answer = QMessageBox::Ok;
  // seen already includes this box, so the first box takes m_answers[0].
  if (seen.size() <= m_answers.size()) answer = m_answers[seen.size() - 1];
  box->button(answer)->click();
}

}  // namespace quavermill
