/*
 * Builds a window's child controls and turns their Qt signals and focus events into Notify calls
 * with Windows-style codes. CreateControl picks the class by kind and tags the widget with its id,
 * which GetDlgCtrlID reads back. A letter typed on a push or radio button goes to ActOnMnemonic,
 * which looks for a matching caption among the window's direct children; GroupBox::PassFocus and
 * RadioButton::MoveCheck walk siblings in the same child order, so the order of creation matters.
 * ListBox's silent methods block its signals while the program changes it.
 */
#include "controls.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <algorithm>
#include <cstdint>
#include <optional>

#include "notification.h"
#include "platform/ascii_case.h"

namespace {

constexpr char kIdProperty[] = "controlId";

QWidget* MakeWidget(QWidget* parent, ControlKind kind, const QString& caption) {
  switch (kind) {
    case ControlKind::PushButton:
      return new PushButton(caption, parent);
    case ControlKind::DefaultPushButton: {
      auto* button = new PushButton(caption, parent);
      button->setDefault(true);
      return button;
    }
    case ControlKind::GroupBox:
      return new GroupBox(caption, parent);
    case ControlKind::EditField: {
      auto* field = new EditField(parent);
      // A control's first text is no change.
      QSignalBlocker quiet(field);
      field->setText(caption);
      return field;
    }
    case ControlKind::ListBox:
      return new ListBox(parent);
    case ControlKind::StaticText:
      return new StaticText(caption, parent);
    case ControlKind::RadioButton:
      return new RadioButton(caption, parent);
  }
  return nullptr;
}

// The character after the first & in upper case: "Save &as" gives 'A'. With no &, or one at the
// very end, the result is a null QChar, which equals no letter or digit.
QChar MnemonicOf(const QString& caption) {
  qsizetype marker = caption.indexOf('&');
  return marker >= 0 && marker + 1 < caption.size() ? caption[marker + 1].toUpper() : QChar();
}

QString CaptionOf(const QWidget* control) {
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  if (auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
  return {};
}

// A letter or digit typed with no modifier but Shift.
std::optional<QChar> BareLetter(const QKeyEvent* event) {
  // Digits from the numeric keypad carry KeypadModifier, so they are refused here too.
  if (event->modifiers() & ~Qt::ShiftModifier) return std::nullopt;
  if (event->text().size() != 1 || !event->text()[0].isLetterOrNumber()) return std::nullopt;
  return event->text()[0];
}

// +1 for the arrows that go forward, -1 for those that go back, 0 for any other key.
int ArrowStep(int key) {
  if (key == Qt::Key_Down || key == Qt::Key_Right) return 1;
  if (key == Qt::Key_Up || key == Qt::Key_Left) return -1;
  return 0;
}

}  // namespace

QWidget* CreateControl(QWidget* parent, ControlKind kind, int id, const QString& caption,
                       const QRect& geometry) {
  QWidget* control = MakeWidget(parent, kind, caption);  // owned by the parent
  control->setProperty(kIdProperty, id);
  control->setGeometry(geometry);
  // A child added to a window that is already visible stays hidden until it is shown.
  control->show();
  return control;
}

int GetDlgCtrlID(const QWidget* control) {
  // Gives 0 for null and also for a widget that never got the property, since an invalid QVariant
  // converts to 0.
  return control ? control->property(kIdProperty).toInt() : 0;
}

// The first visible, enabled match wins, whatever the case of the letter. True means that a match
// was found, even if a group box then had no control to pass the focus to.
bool ActOnMnemonic(QWidget* window, QChar letter) {
  for (QObject* child : window->children()) {
    auto* control = qobject_cast<QWidget*>(child);
    if (!control || !control->isVisible() || !control->isEnabled() ||
        MnemonicOf(CaptionOf(control)) != letter.toUpper()) {
      continue;
    }
    if (auto* group = dynamic_cast<GroupBox*>(control)) {
      group->PassFocus();
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      // What Alt and the letter do to a button.
      if (button->focusPolicy() != Qt::NoFocus) button->setFocus(Qt::ShortcutFocusReason);
      // The click follows a moment later from a timer, so clicked has not yet been emitted when
      // this returns.
      button->animateClick();
    }
    return true;
  }
  return false;
}

PushButton::PushButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  setAutoDefault(false);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QPushButton::clicked, this, [this] { Notify(this, BN_CLICKED); });
}

void PushButton::keyPressEvent(QKeyEvent* event) {
  // QPushButton by itself answers Enter only when it is a default or auto-default button, and the
  // constructor turns auto-default off; here Enter clicks whichever button has the focus. Space
  // still reaches the base class.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
  } else if (std::optional<QChar> letter = BareLetter(event);
             letter && ActOnMnemonic(window(), *letter)) {
    event->accept();
  } else {
    QPushButton::keyPressEvent(event);
  }
}

// A radio button takes the focus when clicked, but Tab passes it by.
RadioButton::RadioButton(const QString& caption, QWidget* parent) : QRadioButton(caption, parent) {
  setFocusPolicy(Qt::ClickFocus);
  // The group box is notified before the button itself. Being tied to clicked and not toggled,
  // this stays quiet on setChecked but does run for the click() in MoveCheck.
  connect(this, &QRadioButton::clicked, this, [this] {
    if (m_groupBox) Notify(m_groupBox, BN_CLICKED);
    Notify(this, BN_CLICKED);
  });
}

// The whole rectangle takes the click, not just the indicator and its label.
bool RadioButton::hitButton(const QPoint& position) const { return rect().contains(position); }

// Qt makes a focused radio button a Tab stop; here Tab passes every one of them by.
void RadioButton::focusInEvent(QFocusEvent* event) { QWidget::focusInEvent(event); }

void RadioButton::keyPressEvent(QKeyEvent* event) {
  // Arrows stop here, so that Qt's own arrow navigation does not move the focus as well. For a
  // letter, the condition below does the work: once ActOnMnemonic has acted, nothing is left to
  // do.
  if (int step = ArrowStep(event->key()); step != 0) {
    MoveCheck(step);
  } else if (std::optional<QChar> letter = BareLetter(event);
             !letter || !ActOnMnemonic(window(), *letter)) {
    QRadioButton::keyPressEvent(event);
  }
}

// Moves among the visible, enabled radio buttons of the same parent and wraps at both ends. This
// button must be one of them, as a focused one is; otherwise indexOf gives -1.
void RadioButton::MoveCheck(int step) {
  QList<RadioButton*> group;
  for (QObject* child : parentWidget()->children()) {
    auto* radio = dynamic_cast<RadioButton*>(child);
    if (radio && radio->isVisible() && radio->isEnabled()) group.append(radio);
  }
  // Adding the size keeps the dividend from going negative: with four buttons, going back from the
  // first is (0 - 1 + 4) % 4 = 3, and going on from the last is (3 + 1 + 4) % 4 = 0.
  RadioButton* next = group[(group.indexOf(this) + step + group.size()) % group.size()];
  next->setFocus(Qt::TabFocusReason);
  next->click();
}

EditField::EditField(QWidget* parent) : QLineEdit(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Unlike textEdited, textChanged also fires when the program sets a different text.
  connect(this, &QLineEdit::textChanged, this, [this] { Notify(this, EN_CHANGE); });
}

void EditField::focusInEvent(QFocusEvent* event) {
  // The base class goes first, so that the selection it makes when Tab brings the focus is in
  // place before the notification.
  QLineEdit::focusInEvent(event);
  Notify(this, EN_SETFOCUS);
}

void EditField::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  Notify(this, EN_KILLFOCUS);
}

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Only one row is measured for all, which keeps long lists quick to lay out.
  setUniformItemSizes(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QListWidget::itemSelectionChanged, this, [this] { Notify(this, LBN_SELCHANGE); });
  connect(this, &QListWidget::itemDoubleClicked, this, [this] { Notify(this, LBN_DBLCLK); });
}

// Goes by the selection and not by the current row, because clearSelection in SelectSilently
// leaves the current row where it was.
int ListBox::SelectedIndex() const {
  QModelIndexList selected = selectedIndexes();
  return selected.isEmpty() ? -1 : selected.first().row();
}

void ListBox::SelectSilently(int index) {
  // Only the list's own signals are blocked; its model and selection model are separate objects
  // and still update the view.
  QSignalBlocker silence(this);
  if (index < 0) {
    clearSelection();
  } else {
    setCurrentRow(index);
  }
}

namespace {

// The first eight bytes of a folded name as one number, which settles most comparisons without
// touching the strings.
std::uint64_t PrefixOf(const std::string& key) {
  // The first byte ends up highest and short names are padded with zeros, so comparing numbers
  // agrees with comparing bytes: "AB" gives 0x4142000000000000. The cast to unsigned char keeps
  // bytes from 0x80 up after ASCII, as std::string::compare has them.
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    prefix = (prefix << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
  }
  return prefix;
}

}  // namespace

// Sorting small rows on folded byte strings, before anything becomes a QString, keeps a
// directory of 100,000 names quick to show.
void ListBox::FillSilently(const std::vector<std::string>& entries) {
  // The sort moves these small records; index finds the name in both keys and entries, which stay
  // in place.
  struct Row {
    std::uint64_t prefix;
    std::size_t index;
  };
  std::vector<std::string> keys;
  std::vector<Row> rows;
  keys.reserve(entries.size());
  rows.reserve(entries.size());
  for (const std::string& entry : entries) {
    keys.push_back(UpperCaseAscii(entry));
    rows.push_back({PrefixOf(keys.back()), rows.size()});
  }
  std::sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
    // Equal prefixes prove nothing about names longer than eight bytes, so the full keys decide
    // next. Names that differ only in case are then ordered by their original bytes, which makes
    // the result independent of the input order.
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    int folded = keys[a.index].compare(keys[b.index]);
    return folded != 0 ? folded < 0 : entries[a.index] < entries[b.index];
  });
  QStringList shown;
  shown.reserve(static_cast<qsizetype>(rows.size()));
  for (const Row& row : rows) shown.append(QString::fromStdString(entries[row.index]));
  QSignalBlocker silence(this);
  clear();
  addItems(shown);
}

// Qt's list makes its first entry current when it gains the focus; this one selects nothing.
void ListBox::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // QWidget's handler repaints the list widget itself, but the rows are drawn on the viewport.
  viewport()->update();
  Notify(this, LBN_SETFOCUS);
}

void ListBox::focusOutEvent(QFocusEvent* event) {
  QListWidget::focusOutEvent(event);
  Notify(this, LBN_KILLFOCUS);
}

GroupBox::GroupBox(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {
  setFocusPolicy(Qt::NoFocus);
}

// Gives the focus to the first later sibling that is visible, enabled and a Tab stop, so a box
// must be created before the control it heads. Static texts and the click-only radio buttons are
// passed over; with no candidate the focus stays put.
void GroupBox::PassFocus() {
  const QObjectList& siblings = parentWidget()->children();
  for (qsizetype i = siblings.indexOf(this) + 1; i < siblings.size(); ++i) {
    auto* candidate = qobject_cast<QWidget*>(siblings[i]);
    if (candidate && candidate->isVisible() && candidate->isEnabled() &&
        (candidate->focusPolicy() & Qt::TabFocus)) {
      candidate->setFocus(Qt::ShortcutFocusReason);
      return;
    }
  }
}

bool GroupBox::event(QEvent* event) {
  // Alt with the title's mnemonic arrives as a Shortcut event. QGroupBox would look for a control
  // among its own children, but here the controls are its siblings.
  if (event->type() != QEvent::Shortcut) return QGroupBox::event(event);
  PassFocus();
  return true;
}

StaticText::StaticText(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
  // Keeps a text that looks like markup from being rendered as rich text.
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setWordWrap(true);
}
