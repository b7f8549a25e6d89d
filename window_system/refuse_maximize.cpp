#include "refuse_maximize.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>

namespace quavermill {

namespace {

// A Wayland compositor's maximised state binds the client to the compositor's size from its next
// commit on, and Qt 6.4 holds a fixed-size window at its size, for which the compositor
// disconnects the program. By the time Qt reports the state it has acknowledged it but not yet
// committed: the window is unmapped then, which ends that surface's role and its state with it,
// and is mapped anew in its normal state once Qt has finished with the old surface.
class MaximizeRefusal : public QObject {
 public:
  explicit MaximizeRefusal(QWidget* window) : QObject(window), m_window(window) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_window && event->type() == QEvent::WindowStateChange &&
        m_window->isMaximized()) {
      m_window->hide();
      m_window->setWindowState(m_window->windowState() & ~Qt::WindowMaximized);
      QTimer::singleShot(0, m_window, &QWidget::show);
    }
    return false;
  }

 private:
  QWidget* m_window;
};

}  // namespace

void RefuseMaximize(QWidget* window) {
  // Elsewhere the window system keeps a fixed-size window from being maximised itself.
  if (!QGuiApplication::platformName().startsWith("wayland")) return;
  window->installEventFilter(new MaximizeRefusal(window));
}

}  // namespace quavermill
