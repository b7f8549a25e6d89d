#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

class QAbstractButton;

namespace quavermill {

class EditField;
class ListBox;

// Reaching a window's controls by id, and the messages that the window's handlers send them.

QWidget* GetDlgItem(QWidget* window, int id);

// The control of that id as the kind the caller knows it to be; nullptr if it is of another.
template <typename Control>
Control* GetDlgItemAs(QWidget* window, int id) {
  return qobject_cast<Control*>(GetDlgItem(window, id));
}

void EnableWindow(QWidget* control, bool enable);

enum ShowCommand : int { SW_HIDE = 0, SW_SHOW = 5 };
// Hiding keeps the control's text.
void ShowWindow(QWidget* control, ShowCommand command);

// Checks or clears a button without a notification.
void CheckDlgButton(QWidget* window, int id, unsigned check);

// At most bufferSize - 1 characters of the text, as the caller's buffer would hold them.
std::string GetWindowText(QWidget* control, int bufferSize);
// The window reads its controls through GetWindowText; the tests read them by their ids, as a
// dialog's code would.
std::string GetDlgItemText(QWidget* window, int id, int bufferSize);
// A text set so leaves an edit field not modified; the field still reports the change.
void SetWindowText(QWidget* control, const std::string& text);
void SetDlgItemText(QWidget* window, int id, const std::string& text);

// The messages of each control kind, by the platform's names and values. Each kind takes only its
// own: sending a control a message that its kind does not handle does not compile.
enum EditFieldMessage : unsigned {
  EM_GETSEL = 0x00B0,
  EM_SETSEL = 0x00B1,
  EM_GETMODIFY = 0x00B8,
  EM_SETMODIFY = 0x00B9,
};
enum ButtonMessage : unsigned { BM_GETCHECK = 0x00F0 };
enum ListBoxMessage : unsigned {
  LB_SETCURSEL = 0x0186,
  LB_GETCURSEL = 0x0188,
  LB_GETCOUNT = 0x018B,
};

inline constexpr std::intptr_t LB_ERR = -1;

constexpr std::intptr_t MAKELONG(int low, int high) {
  return static_cast<std::intptr_t>((static_cast<std::uint32_t>(high & 0xFFFF) << 16) |
                                    static_cast<std::uint32_t>(low & 0xFFFF));
}
constexpr int LOWORD(std::intptr_t value) { return static_cast<int>(value & 0xFFFF); }
constexpr int HIWORD(std::intptr_t value) { return static_cast<int>((value >> 16) & 0xFFFF); }

// EM_GETSEL answers MAKELONG(start, end) of the selection, or of the caret when nothing is
// selected; EM_SETSEL takes the same form in lParam. BM_GETCHECK is 1 while the button is
// checked. LB_GETCURSEL is the selected entry, or LB_ERR; LB_SETCURSEL with -1 removes the
// selection, without a notification. A message that sets something answers 0.
std::intptr_t SendMessage(EditField* field, EditFieldMessage message, std::intptr_t wParam,
                          std::intptr_t lParam);
std::intptr_t SendMessage(QAbstractButton* button, ButtonMessage message, std::intptr_t wParam,
                          std::intptr_t lParam);
std::intptr_t SendMessage(ListBox* list, ListBoxMessage message, std::intptr_t wParam,
                          std::intptr_t lParam);

}  // namespace quavermill
