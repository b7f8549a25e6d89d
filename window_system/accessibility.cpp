#include "accessibility.h"

#include <QAccessibleWidget>
#include <mutex>

#include "accessible_edit_field.h"
#include "accessible_grouped_controls.h"
#include "accessible_list_box.h"
#include "accessible_nesting.h"
#include "accessible_painted_text.h"
#include "controls.h"

namespace quavermill {

namespace {

constexpr char kDialogProperty[] = "presentedAsDialog";
constexpr char kAlertProperty[] = "presentedAsAlert";
constexpr char kPaintedTextProperty[] = "paintedText";
constexpr char kPaintedAreaProperty[] = "paintedTextArea";

// Its children are the controls outside any group box and the group boxes that no other holds,
// then the text the window paints, if it has one.
class DialogAccessible : public QAccessibleWidget {
 public:
  explicit DialogAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Dialog) {}
  ~DialogAccessible() override {
    if (m_paintedTextId) QAccessible::deleteAccessibleInterface(m_paintedTextId);
  }

  int childCount() const override {
    return static_cast<int>(Controls().size()) + (PaintedText() ? 1 : 0);
  }

  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> controls = Controls();
    if (index == controls.size()) return PaintedText();
    if (index < 0 || index >= controls.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(controls[index]);
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    const QList<QWidget*> controls = Controls();
    if (child == PaintedText()) return static_cast<int>(controls.size());
    return static_cast<int>(controls.indexOf(qobject_cast<QWidget*>(child->object())));
  }

 private:
  QList<QWidget*> Controls() const { return HeldControls(widget()); }

  // Made when first asked for, since the window tells of its text after it is presented.
  QAccessibleInterface* PaintedText() const {
    if (!m_paintedTextId && widget()->property(kPaintedTextProperty).isValid()) {
      m_paintedTextId = QAccessible::registerAccessibleInterface(
          MakeAccessiblePaintedText(widget(), widget()->property(kPaintedAreaProperty).toRect(),
                                    widget()->property(kPaintedTextProperty).toString()));
    }
    return m_paintedTextId ? QAccessible::accessibleInterface(m_paintedTextId) : nullptr;
  }

  mutable QAccessible::Id m_paintedTextId = 0;
};

// Asked for every object a screen reader reaches, once per class it derives from, most derived
// first; only the windows marked as dialogs or alerts and the controls of our own interfaces are
// answered here.
QAccessibleInterface* Factory(const QString&, QObject* object) {
  if (auto* field = qobject_cast<EditField*>(object)) return MakeAccessibleEditField(field);
  if (auto* list = qobject_cast<ListBox*>(object)) return MakeAccessibleListBox(list);
  if (auto* radio = qobject_cast<RadioButton*>(object)) return MakeAccessibleRadioButton(radio);
  if (auto* groupBox = qobject_cast<GroupBox*>(object)) return MakeAccessibleGroupBox(groupBox);
  auto* window = qobject_cast<QWidget*>(object);
  if (!window) return nullptr;
  // Owned by Qt's cache of interfaces.
  if (window->property(kDialogProperty).toBool()) return new DialogAccessible(window);
  if (window->property(kAlertProperty).toBool()) {
    return new QAccessibleWidget(window, QAccessible::AlertMessage);
  }
  return nullptr;
}

}  // namespace

void InstallAccessibleInterfaces() {
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(Factory); });
}

void PresentAsDialog(QWidget* window) {
  InstallAccessibleInterfaces();
  window->setProperty(kDialogProperty, true);
}

void PresentAsAlert(QWidget* box) {
  InstallAccessibleInterfaces();
  box->setProperty(kAlertProperty, true);
}

void PresentPaintedText(QWidget* window, const QRect& area, const QString& text) {
  window->setProperty(kPaintedAreaProperty, area);
  window->setProperty(kPaintedTextProperty, text);
}

}  // namespace quavermill
