#include "main_window.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <utility>
#include <variant>

#include "control_table.h"
#include "engine/conversion_error.h"
#include "error_box.h"
#include "listings.h"
#include "platform/files/source_file.h"
#include "window_system/accessibility.h"
#include "window_system/icons.h"
#include "window_system/refuse_maximize.h"
#include "window_system/window_services.h"

namespace quavermill {

namespace {

constexpr int kOuterWidth = 520;
constexpr int kOuterHeight = 330;
// A frame of one-pixel borders under a caption of 20, as openbox draws it around the window.
constexpr QSize kCommonFrame(2, 21);

struct Route {
  int id;
  void (MainWindow::*handler)(const Notification&);
};

// Every notification of a control goes to the handler for its id, whatever its code. The group
// boxes and PathText have none.
constexpr Route kRoutes[] = {
    {ControlId::OkButton, &MainWindow::OnOk},
    {ControlId::AboutButton, &MainWindow::OnAbout},
    {ControlId::ConvertButton, &MainWindow::OnConvert},
    {ControlId::TestButton, &MainWindow::OnTest},
    {ControlId::ExitButton, &MainWindow::OnExit},
    {ControlId::FileNameEdit, &MainWindow::OnFileNameChange},
    {ControlId::FileList, &MainWindow::OnFileList},
    {ControlId::DirectoryList, &MainWindow::OnDirectoryList},
    {ControlId::Rate22000Radio, &MainWindow::OnStandardRate},
    {ControlId::Rate11000Radio, &MainWindow::OnStandardRate},
    {ControlId::Rate7330Radio, &MainWindow::OnStandardRate},
    {ControlId::Rate5500Radio, &MainWindow::OnStandardRate},
    {ControlId::OtherRateRadio, &MainWindow::OnOtherRate},
    {ControlId::OtherRateEdit, &MainWindow::OnOtherRateEdit},
};

// The file to start on, only where Convert and Test could open it: one this user may not read
// is told as one that is missing, and no row is picked for a command that would fail.
std::optional<StartFile> OpenableStartFile(DirectorySnapshot& directories, std::string_view given) {
  std::optional<StartFile> start = FileToStartOn(directories, given);
  if (start && !SourceFile::Open(directories, start->directory + start->name)) return std::nullopt;
  return start;
}

}  // namespace

MainWindow::MainWindow(std::optional<std::string_view> startFile,
                       std::unique_ptr<DirectorySnapshot> directories)
    : m_directories(std::move(directories)) {
  setWindowTitle("Quavermill Converter");
  // A title bar, the system menu and a minimize box; no maximize box, and no sizing border.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(kOuterWidth, kOuterHeight);
  RefuseMaximize(this);
  setWindowIcon(LoadIcon("APPICON_L"));
  PresentAsDialog(this);
  PresentBanner();
  std::optional<StartFile> start =
      startFile ? OpenableStartFile(*m_directories, *startFile) : std::nullopt;
  SetUp(start ? start->directory : std::string());
  if (startFile) OpenOnStartFile(start);
}

void MainWindow::MakeControls() {
  for (const ControlSpec& row : kControlTable) {
    QWidget* control =
        CreateControl(this, row.kind, row.id, row.caption, {row.x, row.y, row.w, row.h});
    control->setObjectName(row.name);
    std::visit(
        [this, control]<typename Control>(Control* MainWindow::*member) {
          this->*member = qobject_cast<Control*>(control);
          Q_ASSERT_X(this->*member, "MakeControls", "a control's member is of the row's kind");
        },
        row.member);
    // The window's radio buttons are all the sample-rate group's, which the table makes first.
    if (auto* radio = qobject_cast<RadioButton*>(control)) radio->SetGroupBox(m_sampleRateGroup);
  }
  for (const AccessibleName& label : kAccessibleNames) {
    GetDlgItem(this, label.id)->setAccessibleName(label.name);
  }
}

void MainWindow::SetUp(const std::string& directory) {
  MakeControls();
  EnableWindow(m_testButton, false);
  EnableWindow(m_convertButton, false);
  ShowWindow(m_otherRateEdit, SW_HIDE);
  CheckDlgButton(this, ControlId::Rate22000Radio, 1);
  ListFiles(this, *m_directories, directory + m_fileMask);
  ListDirectories(this, *m_directories);
  // The window holds the focus itself, so that no control has it at start.
  setFocusPolicy(Qt::NoFocus);
  setFocus();
}

void MainWindow::OnNotification(const Notification& notification) {
  if (m_playing) return;
  const Route* route = std::ranges::find(kRoutes, notification.id, &Route::id);
  if (route != std::end(kRoutes)) (this->*route->handler)(notification);
}

void MainWindow::OnExit(const Notification&) { close(); }

void MainWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter is the command of the default button, OkButton: it arrives as that button's click.
      if (m_okButton->isEnabled()) OnNotification({ControlId::OkButton, m_okButton, BN_CLICKED});
      return;
    case Qt::Key_Escape:
      return;  // no control answers to it
    default:
      QWidget::keyPressEvent(event);
  }
}

bool MainWindow::event(QEvent* event) {
  bool handled = QWidget::event(event);
  // The window manager's frame is known only once the window is shown and placed.
  if (event->type() == QEvent::Show || event->type() == QEvent::Move) FitOuterSize();
  // A box is placed over its window, whose place the window manager tells only once the window is
  // up: by the first time it is drawn. The box is no part of that drawing.
  if (event->type() == QEvent::Paint && std::exchange(m_startFileRefused, false)) {
    QTimer::singleShot(0, this, [this] { ShowErrorBox(this, ErrorMessages[ceCannotOpen]); });
  }
  return handled;
}

// A Wayland compositor draws no frame and tells of none: the title bar that Qt draws there lies
// outside the window, and the window keeps the client area that it has under X.
void MainWindow::FitOuterSize() {
  bool frameReported = !QGuiApplication::platformName().startsWith("wayland");
  QSize frame = frameReported ? frameGeometry().size() - geometry().size() : kCommonFrame;
  QSize client(kOuterWidth - frame.width(), kOuterHeight - frame.height());
  if (size() != client) setFixedSize(client);
}

}  // namespace quavermill
