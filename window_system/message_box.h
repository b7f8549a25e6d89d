#pragma once

#include <string>

class QWidget;

namespace quavermill {

enum MessageBoxFlags : unsigned {
  MB_OK = 0x00,
  MB_OKCANCEL = 0x01,
  MB_YESNO = 0x04,
  MB_ICONSTOP = 0x10,
  MB_ICONQUESTION = 0x20,
  // A box's style holds its buttons in the low four bits and its icon in the next four.
  MB_TYPEMASK = 0x0F,
  MB_ICONMASK = 0xF0,
};

enum MessageBoxAnswer : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// A modal box owned by the window (none for nullptr), with the buttons and icon the flags ask
// for; "\r\n" in the text breaks the line. The owner's controls still report to it meanwhile, and
// the owner is the active window again afterwards.
int MessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags);

}  // namespace quavermill
