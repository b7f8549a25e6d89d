#include "accessibility.h"

#include <QAccessibleWidget>
#include <mutex>

#include "accessible_edit_field.h"
#include "accessible_list_box.h"
#include "controls.h"

namespace quavermill {

namespace {

constexpr char kDialogProperty[] = "presentedAsDialog";

class DialogAccessible : public QAccessibleWidget {
 public:
  explicit DialogAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Dialog) {}

  int childCount() const override { return static_cast<int>(Controls().size()); }

  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> controls = Controls();
    if (index < 0 || index >= controls.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(controls[index]);
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    return static_cast<int>(Controls().indexOf(qobject_cast<QWidget*>(child->object())));
  }

 private:
  QList<QWidget*> Controls() const { return ControlsInCreationOrder(widget()); }
};

// Asked for every object a screen reader reaches, once per class it derives from, most derived
// first; only the windows marked as dialogs, the text fields and the list boxes are answered here.
QAccessibleInterface* Factory(const QString&, QObject* object) {
  if (auto* field = qobject_cast<EditField*>(object)) return MakeAccessibleEditField(field);
  if (auto* list = qobject_cast<ListBox*>(object)) return MakeAccessibleListBox(list);
  auto* window = qobject_cast<QWidget*>(object);
  if (!window || !window->property(kDialogProperty).toBool()) return nullptr;
  return new DialogAccessible(window);  // owned by Qt's cache of interfaces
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

}  // namespace quavermill
