#include "sound_playing.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <utility>

#include "platform/sound/sound_output.h"

namespace quavermill {

namespace {

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

// Swallows the user's input to every window while it lives, telling the playback to stop for
// the few inputs that may end it. A press is caught where it reaches a window, before the widget
// under the mouse takes the focus from it.
class PlayingFilter : public QObject {
  Q_OBJECT

 public:
  PlayingFilter(QWidget* window, QWidget* exitButton, SoundPlayback& playback)
      : m_window(window), m_exitButton(exitButton), m_playback(playback) {
    qApp->installEventFilter(this);
  }
  ~PlayingFilter() override { qApp->removeEventFilter(this); }

  SoundEnd End() const { return m_end; }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (receiver == m_window && event->type() == QEvent::Close) {
      // Refused for now: the window closes once the playback has let go of the sound.
      event->ignore();
      Finish(SoundEnd::WindowClosing);
      return true;
    }
    if (!(receiver->isWindowType() || receiver->isWidgetType()) || !IsUserInput(event->type())) {
      return false;
    }
    if (IsExitClick(receiver, event) || (receiver == m_exitButton && IsMnemonic(event))) {
      Finish(SoundEnd::WindowClosing);
    } else if (IsEscape(event)) {
      Finish(SoundEnd::Stopped);
    }
    return !IsBookkeptByTheWindow(receiver, event);
  }

 private:
  // A press and its release, both on the button, as the window's own hit test finds it.
  bool IsExitClick(QObject* receiver, QEvent* event) {
    if (receiver != m_window->windowHandle()) return false;
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease) {
      return false;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    bool onExit = mouse->button() == Qt::LeftButton &&
                  m_window->childAt(mouse->position().toPoint()) == m_exitButton;
    if (event->type() == QEvent::MouseButtonPress) {
      m_exitPressed = onExit;
      return false;
    }
    return std::exchange(m_exitPressed, false) && onExit;
  }
  // The window keeps track of which widget took a press until its release, and of where the
  // mouse is: the widgets never see these, but the window must, or the widget that took the
  // press that started the sound would take every later click.
  static bool IsBookkeptByTheWindow(QObject* receiver, QEvent* event) {
    return receiver->isWindowType() &&
           (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseMove);
  }
  static bool IsMnemonic(QEvent* event) { return event->type() == QEvent::Shortcut; }
  static bool IsEscape(QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    return key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
  }
  void Finish(SoundEnd end) {
    if (m_end == SoundEnd::Ended) m_end = end;
    m_playback.Stop();
  }

  QWidget* m_window;
  QWidget* m_exitButton;
  SoundPlayback& m_playback;
  bool m_exitPressed = false;
  SoundEnd m_end = SoundEnd::Ended;
};

}  // namespace

SoundPlayed sndPlaySound(QWidget* window, QWidget* exitButton, std::span<const std::byte> image,
                         unsigned flags) {
  if (flags != SND_MEMORY) {
    return {SoundEnd::Ended, Failure{{},
                                     std::make_error_code(std::errc::invalid_argument),
                                     "only a sound in memory can be played"}};
  }
  QEventLoop loop;
  SoundPlayback playback(image, [&loop] {
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  PlayingFilter filter(window, exitButton, playback);
  loop.exec();
  // The loop also ends when the whole program is told to quit; the sound does not outlast it.
  playback.Stop();
  return {filter.End(), playback.Wait()};
}

}  // namespace quavermill

#include "sound_playing.moc"
