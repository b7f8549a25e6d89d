/*
 * Shows a failure through MessageBox and drops its result, OK being the only button.
 */
#include "error_box.h"

#include "window_system/message_box.h"

namespace quavermill {

void ShowErrorBox(QWidget* window, const std::string& text) {
  MessageBox(window, text, "Error", MB_OK | MB_ICONSTOP);
}

}  // namespace quavermill
