#include <limits>
#include <optional>
#include <string>

#include "control_ids.h"
#include "field_limits.h"
#include "listings.h"
#include "main_window.h"
#include "window_system/directory_listing.h"
#include "window_system/window_services.h"

namespace quavermill {

namespace {

bool IsEmpty(ListBox* list) { return SendMessage(list, LB_GETCOUNT, 0, 0) <= 0; }
bool HasSelection(ListBox* list) { return SendMessage(list, LB_GETCURSEL, 0, 0) >= 0; }

int RowOf(const ListBox* list, const std::string& entry) {
  for (int row = 0; row < list->count(); ++row) {
    if (list->Entry(row) == entry) return row;
  }
  return -1;
}

}  // namespace

void MainWindow::ShowButtonRow(ButtonRow row) {
  EnableWindow(m_okButton, row == ButtonRow::Pattern);
  EnableWindow(m_testButton, row == ButtonRow::FileName);
  EnableWindow(m_convertButton, row == ButtonRow::FileName);
}

void MainWindow::OnFileNameChange(const Notification&) {
  // Text that the program puts into the field leaves it not modified, and the buttons alone.
  if (SendMessage(m_fileNameEdit, EM_GETMODIFY, 0, 0) == 0) return;
  SendMessage(m_fileNameEdit, EM_SETMODIFY, 0, 0);
  ShowButtonRow(RowFor(GetWindowText(m_fileNameEdit, kFileNameBufferSize)));
}

// Whatever the notification (the focus coming or going included), the field follows the list:
// the pattern while nothing is picked, else the picked file.
void MainWindow::OnFileList(const Notification& notification) {
  if (IsEmpty(m_fileList)) return;
  if (!HasSelection(m_fileList)) {
    SetWindowText(m_fileNameEdit, m_fileMask);
    ShowButtonRow(ButtonRow::Pattern);
    return;
  }
  SendMessage(m_directoryList, LB_SETCURSEL, -1, 0);
  SetWindowText(m_fileNameEdit, DlgDirSelect(this, ControlId::FileList));
  ShowButtonRow(ButtonRow::FileName);
  if (notification.code == LBN_DBLCLK) OnTest(notification);
}

// A picked directory shows as where Ok would go; a double-click goes there at once.
void MainWindow::OnDirectoryList(const Notification& notification) {
  if (IsEmpty(m_directoryList) || !HasSelection(m_directoryList)) return;
  SendMessage(m_fileList, LB_SETCURSEL, -1, 0);
  std::string destination = DlgDirSelect(this, ControlId::DirectoryList) + m_fileMask;
  SetWindowText(m_fileNameEdit, destination);
  ShowButtonRow(ButtonRow::Pattern);
  if (notification.code != LBN_DBLCLK) return;
  ListFiles(this, *m_directories, destination);
  ListDirectories(this, *m_directories);
  SetWindowText(m_fileNameEdit, m_fileMask);
}

// The buttons stay as they are.
void MainWindow::OnOk(const Notification&) {
  OkListing listing =
      ListingForOk(*m_directories, GetWindowText(m_fileNameEdit, std::numeric_limits<int>::max()));
  m_fileMask = listing.mask;
  ListFiles(this, *m_directories, listing.pathPattern);
  ListDirectories(this, *m_directories);
  SetWindowText(m_fileNameEdit, m_fileMask);
}

// The lists already show the start file's directory.
void MainWindow::OpenOnStartFile(const std::optional<StartFile>& start) {
  if (!start) {
    m_startFileRefused = true;
    return;
  }
  int row = RowOf(m_fileList, start->name);
  if (row < 0) {
    // Not listed (a hidden name, or a directory that can be searched but not read): named as if
    // typed.
    SetWindowText(m_fileNameEdit, start->name);
    ShowButtonRow(ButtonRow::FileName);
    return;
  }
  SendMessage(m_fileList, LB_SETCURSEL, row, 0);
  OnFileList({ControlId::FileList, m_fileList, LBN_SELCHANGE});
}

}  // namespace quavermill
