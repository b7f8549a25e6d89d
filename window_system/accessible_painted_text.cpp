/*
 * Gives a screen reader a static text, without children, for words that a window draws itself. The
 * text and its area are fixed when the object is made, so a change of either needs a new object.
 * The window is held by a pointer that clears itself, so the object can outlive it and then
 * reports itself invalid.
 */
#include "accessible_painted_text.h"

#include <QPointer>

namespace quavermill {

namespace {

class AccessiblePaintedText : public QAccessibleInterface {
 public:
  AccessiblePaintedText(QWidget* window, const QRect& area, const QString& text)
      : m_window(window), m_area(area), m_text(text) {}

  bool isValid() const override { return m_window; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return m_window ? m_window->windowHandle() : nullptr; }

  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(m_window);
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text kind) const override {
    return kind == QAccessible::Name ? m_text : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!m_window) return {};
    // The area is mapped on each question, so the answer follows the window as it moves.
    return QRect(m_window->mapToGlobal(m_area.topLeft()), m_area.size());
  }
  QAccessible::Role role() const override { return QAccessible::StaticText; }
  QAccessible::State state() const override {
    QAccessible::State state;
    // The null test must come first, as a reader may still ask after the window has gone.
    state.invisible = !m_window || !m_window->isVisible();
    state.readOnly = true;
    return state;
  }

 private:
  QPointer<QWidget> m_window;
  QRect m_area;
  QString m_text;
};

}  // namespace

QAccessibleInterface* MakeAccessiblePaintedText(QWidget* window, const QRect& area,
                                                const QString& text) {
  return new AccessiblePaintedText(window, area, text);
}

}  // namespace quavermill
