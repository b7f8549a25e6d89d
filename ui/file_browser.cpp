#include <string>

#include "control_ids.h"
#include "field_limits.h"
#include "main_window.h"
#include "window_system/window_services.h"

namespace {

enum class ButtonRow { FileName, Pattern, Nothing };

ButtonRow RowFor(const std::string& text) {
  if (text.empty()) return ButtonRow::Nothing;
  return text.find_first_of("*?") != std::string::npos ? ButtonRow::Pattern : ButtonRow::FileName;
}

void ShowButtonRow(QWidget* window, ButtonRow row) {
  EnableWindow(GetDlgItem(window, ControlId::OkButton), row == ButtonRow::Pattern);
  EnableWindow(GetDlgItem(window, ControlId::TestButton), row == ButtonRow::FileName);
  EnableWindow(GetDlgItem(window, ControlId::ConvertButton), row == ButtonRow::FileName);
}

}  // namespace

void MainWindow::OnFileNameChange(const Notification&) {
  QWidget* field = GetDlgItem(this, ControlId::FileNameEdit);
  // Text that the program puts into the field leaves it not modified, and the buttons alone.
  if (SendMessage(field, EM_GETMODIFY, 0, 0) == 0) return;
  SendMessage(field, EM_SETMODIFY, 0, 0);
  ShowButtonRow(this, RowFor(GetWindowText(field, kFileNameBufferSize)));
}

void MainWindow::OnOk(const Notification&) {}

void MainWindow::OnFileList(const Notification&) {}

void MainWindow::OnDirectoryList(const Notification&) {}
