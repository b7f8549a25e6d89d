/*
 * Presents group boxes and radio buttons to a screen reader, leaving to ControlAccessible and
 * HeldControls the question of which control lies inside which. Both classes take a name or
 * description from Qt first and fall back on the control's caption for a name or shortcut. A group
 * box works out its children anew on each question, so child numbers hold only while the window's
 * controls stay as they are.
 */
#include "accessible_grouped_controls.h"

#include <QKeySequence>

#include "accessible_nesting.h"

namespace quavermill {

namespace {

// A caption as it reads: "&" marks the mnemonic and "&&" stands for "&".
QString AsRead(const QString& caption) {
  QString read;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    // The character after an "&" is copied whatever it is, so "&Copy" reads "Copy" and "A && B"
    // reads "A & B". An "&" at the very end has nothing to mark and is kept.
    if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
    read.append(caption[i]);
  }
  return read;
}

// The name or description set on the control, or else what its caption gives.
QString TextOrCaption(const QString& own, QAccessible::Text kind, const QString& caption) {
  if (!own.isEmpty()) return own;
  if (kind == QAccessible::Name) return AsRead(caption);
  if (kind == QAccessible::Accelerator) {
    // "&Copy" gives Alt+C, written as the platform writes it; a caption with no mnemonic gives an
    // empty string.
    return QKeySequence::mnemonic(caption).toString(QKeySequence::NativeText);
  }
  return {};
}

class AccessibleGroupBox : public ControlAccessible {
 public:
  explicit AccessibleGroupBox(GroupBox* groupBox)
      : ControlAccessible(groupBox, QAccessible::Grouping) {}

  QString text(QAccessible::Text kind) const override {
    return TextOrCaption(QAccessibleWidget::text(kind), kind, Box()->title());
  }

  int childCount() const override { return static_cast<int>(HeldControls(Box()).size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> held = HeldControls(Box());
    if (index < 0 || index >= held.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(held[index]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    // A control that sits in an inner group box is not held directly and gives -1. So does a child
    // with no widget behind it: it casts to null, which the list does not contain.
    return static_cast<int>(HeldControls(Box()).indexOf(qobject_cast<QWidget*>(child->object())));
  }

 private:
  GroupBox* Box() const { return static_cast<GroupBox*>(widget()); }
};

class AccessibleRadioButton : public ControlAccessible {
 public:
  explicit AccessibleRadioButton(RadioButton* radio)
      : ControlAccessible(radio, QAccessible::RadioButton) {}

  QString text(QAccessible::Text kind) const override {
    return TextOrCaption(QAccessibleWidget::text(kind), kind, Radio()->text());
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = Radio()->isChecked();
    state.pressed = Radio()->isDown();
    return state;
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (Radio()->isEnabled()) names.prepend(toggleAction());
    return names;
  }
  void doAction(const QString& action) override {
    if (action != toggleAction()) return QAccessibleWidget::doAction(action);
    // click() emits clicked, which RadioButton passes on as BN_CLICKED for its group box and
    // itself; setChecked() would move the mark without that signal.
    if (Radio()->isEnabled()) Radio()->click();
  }

 private:
  RadioButton* Radio() const { return static_cast<RadioButton*>(widget()); }
};

}  // namespace

QAccessibleInterface* MakeAccessibleGroupBox(GroupBox* groupBox) {
  return new AccessibleGroupBox(groupBox);  // owned by Qt's cache of interfaces
}

QAccessibleInterface* MakeAccessibleRadioButton(RadioButton* radio) {
  return new AccessibleRadioButton(radio);  // owned by Qt's cache of interfaces
}

}  // namespace quavermill
