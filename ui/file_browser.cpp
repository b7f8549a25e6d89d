#include <climits>
#include <limits>
#include <string>

#include "control_ids.h"
#include "field_limits.h"
#include "listings.h"
#include "main_window.h"
#include "names/paths.h"
#include "names/text_conversion.h"
#include "window_system/directory_listing.h"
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

bool IsEmpty(QWidget* list) { return SendMessage(list, LB_GETCOUNT, 0, 0) <= 0; }
bool HasSelection(QWidget* list) { return SendMessage(list, LB_GETCURSEL, 0, 0) >= 0; }

}  // namespace

void MainWindow::OnFileNameChange(const Notification&) {
  QWidget* field = GetDlgItem(this, ControlId::FileNameEdit);
  // Text that the program puts into the field leaves it not modified, and the buttons alone.
  if (SendMessage(field, EM_GETMODIFY, 0, 0) == 0) return;
  SendMessage(field, EM_SETMODIFY, 0, 0);
  ShowButtonRow(this, RowFor(GetWindowText(field, kFileNameBufferSize)));
}

// Whatever the notification (the focus coming or going included), the field follows the list:
// the pattern while nothing is picked, else the picked file.
void MainWindow::OnFileList(const Notification& notification) {
  QWidget* files = GetDlgItem(this, ControlId::FileList);
  if (IsEmpty(files)) return;
  if (!HasSelection(files)) {
    SetDlgItemText(this, ControlId::FileNameEdit, FileMask);
    ShowButtonRow(this, ButtonRow::Pattern);
    return;
  }
  SendMessage(GetDlgItem(this, ControlId::DirectoryList), LB_SETCURSEL, -1, 0);
  SetDlgItemText(this, ControlId::FileNameEdit, DlgDirSelect(this, ControlId::FileList));
  ShowButtonRow(this, ButtonRow::FileName);
  if (notification.code == LBN_DBLCLK) OnTest(notification);
}

// A picked directory shows as where Ok would go; a double-click goes there at once.
void MainWindow::OnDirectoryList(const Notification& notification) {
  QWidget* directories = GetDlgItem(this, ControlId::DirectoryList);
  if (IsEmpty(directories) || !HasSelection(directories)) return;
  SendMessage(GetDlgItem(this, ControlId::FileList), LB_SETCURSEL, -1, 0);
  std::string destination = DlgDirSelect(this, ControlId::DirectoryList) + FileMask;
  SetDlgItemText(this, ControlId::FileNameEdit, destination);
  ShowButtonRow(this, ButtonRow::Pattern);
  if (notification.code != LBN_DBLCLK) return;
  ListFiles(this, destination);
  ListDirectories(this);
  SetDlgItemText(this, ControlId::FileNameEdit, FileMask);
}

// The text's directory becomes current and its last part the pattern, whatever the text holds;
// the buttons stay as they are. A text that names no place that can exist (one too long for the
// system among them) still gives its pattern, and the current directory is listed with it. The
// text is read whole, since a cut would make another pattern of its last part.
void MainWindow::OnOk(const Notification&) {
  std::string text = GetDlgItemText(this, ControlId::FileNameEdit, std::numeric_limits<int>::max());
  std::optional<std::string> full = ExpandPath(text);
  PathParts parts = SplitPath(full.value_or(text));
  FileMask = AnsiUpper(parts.name + parts.extension).substr(0, NAME_MAX);
  ListFiles(this, full ? parts.directory + FileMask : FileMask);
  ListDirectories(this);
  SetDlgItemText(this, ControlId::FileNameEdit, FileMask);
}
