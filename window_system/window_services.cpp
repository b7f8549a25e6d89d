/*
 * Carries dialog-style calls over to Qt widgets: controls are found by numeric id, then read,
 * changed or sent messages. The calls that take an id resolve it through one search of the
 * window's children and then work on the widget found. Text goes through a chain of casts that
 * picks the property holding a widget's caption or content, and the message overloads turn packed
 * integers into calls on the control and back.
 */
#include "window_services.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "controls.h"

namespace quavermill {

// The search is recursive, so controls nested inside a group box are found too. If two children
// share an id, the first in Qt's order wins; an unknown id gives nullptr.
QWidget* GetDlgItem(QWidget* window, int id) {
  const QList<QWidget*> children = window->findChildren<QWidget*>();
  auto found = std::find_if(children.begin(), children.end(),
                            [id](const QWidget* child) { return GetDlgCtrlID(child) == id; });
  return found == children.end() ? nullptr : *found;
}

void EnableWindow(QWidget* control, bool enable) { control->setEnabled(enable); }

void ShowWindow(QWidget* control, ShowCommand command) { control->setVisible(command != SW_HIDE); }

// An id that is absent or belongs to something other than a button changes nothing, since the cast
// then gives nullptr.
void CheckDlgButton(QWidget* window, int id, unsigned check) {
  if (auto* button = GetDlgItemAs<QAbstractButton>(window, id)) {
    button->setChecked(check != 0);
  }
}

namespace {

QString TextOf(const QWidget* control) {
  if (auto* field = qobject_cast<const QLineEdit*>(control)) return field->text();
  if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  if (auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
  // Any other widget, such as a top-level window, answers with its title.
  return control->windowTitle();
}

}  // namespace

std::string GetWindowText(QWidget* control, int bufferSize) {
  // The clamp to 0 matters because left() with a negative count returns the whole string.
  QString text = TextOf(control).left(std::max(bufferSize - 1, 0));
  // The limit counts UTF-16 units and can split a pair: with bufferSize 3, "a" plus an emoji is
  // cut after the high surrogate, which is dropped to leave "a".
  if (!text.isEmpty() && text.back().isHighSurrogate()) text.chop(1);
  return text.toStdString();
}

std::string GetDlgItemText(QWidget* window, int id, int bufferSize) {
  return GetWindowText(GetDlgItem(window, id), bufferSize);
}

void SetWindowText(QWidget* control, const std::string& text) {
  QString value = QString::fromStdString(text);
  if (auto* field = qobject_cast<QLineEdit*>(control)) {
    field->setText(value);  // unlike insert(), this leaves the field not modified
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(value);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(value);
  } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
    group->setTitle(value);
  } else {
    control->setWindowTitle(value);
  }
}

void SetDlgItemText(QWidget* window, int id, const std::string& text) {
  SetWindowText(GetDlgItem(window, id), text);
}

std::intptr_t SendMessage(EditField* field, EditFieldMessage message, std::intptr_t wParam,
                          std::intptr_t lParam) {
  switch (message) {
    case EM_GETMODIFY:
      return field->isModified() ? 1 : 0;
    case EM_SETMODIFY:
      field->setModified(wParam != 0);
      break;
    case EM_GETSEL: {
      // Without a selection selectionStart() is -1, so the caret serves as both ends.
      if (!field->hasSelectedText()) {
        return MAKELONG(field->cursorPosition(), field->cursorPosition());
      }
      int start = field->selectionStart();
      // The end is exclusive: "abc" selected from position 2 gives 2 and 5, packed as 0x00050002.
      return MAKELONG(start, start + static_cast<int>(field->selectedText().size()));
    }
    case EM_SETSEL: {
      int length = static_cast<int>(field->text().size());
      // Clamping keeps both ends inside the text. MAKELONG(0, -1) unpacks to 0 and 65535, so in a
      // 10-character field it selects 0 to 10, everything.
      int start = std::min(LOWORD(lParam), length);
      int end = std::min(HIWORD(lParam), length);
      if (start == end) {
        field->setCursorPosition(start);
      } else {
        field->setSelection(start, end - start);
      }
      break;
    }
  }
  return 0;
}

// BM_GETCHECK is a button's only message.
std::intptr_t SendMessage(QAbstractButton* button, ButtonMessage, std::intptr_t, std::intptr_t) {
  return button->isChecked() ? 1 : 0;
}

std::intptr_t SendMessage(ListBox* list, ListBoxMessage message, std::intptr_t wParam,
                          std::intptr_t) {
  switch (message) {
    case LB_GETCOUNT:
      return list->count();
    case LB_GETCURSEL:
      return list->SelectedIndex() < 0 ? LB_ERR : list->SelectedIndex();
    case LB_SETCURSEL:
      list->SelectSilently(static_cast<int>(wParam));
      break;
  }
  return 0;
}

}  // namespace quavermill
