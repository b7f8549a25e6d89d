#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "names/typed_file_name.h"
#include "window_system/controls.h"
#include "window_system/notification.h"

namespace quavermill {

class SoundImage;

// The program's one window: the file browser, the sample rates and the commands. A notification
// of one of its controls goes to OnNotification, which runs the handler that the routing table
// (main_window.cpp) gives the control's id.
class MainWindow : public QWidget, public NotificationTarget {
  Q_OBJECT

 public:
  // Given the file that the program was started on, the window opens in its directory, with its
  // row of Files picked as a click would pick it. One that cannot be opened leaves the window on
  // the current directory and is told in the box that Convert would show, once the window is up.
  // Its listings and look-ups go through the snapshot it is given, which may have begun reading.
  explicit MainWindow(
      std::optional<std::string_view> startFile = std::nullopt,
      std::unique_ptr<DirectorySnapshot> directories = std::make_unique<DirectorySnapshot>());

  void OnNotification(const Notification& notification) override;

  // File browser.
  void OnOk(const Notification& notification);
  void OnFileNameChange(const Notification& notification);
  void OnFileList(const Notification& notification);
  void OnDirectoryList(const Notification& notification);
  // Sample rates.
  void OnStandardRate(const Notification& notification);
  void OnOtherRate(const Notification& notification);
  void OnOtherRateEdit(const Notification& notification);
  // Commands.
  void OnConvert(const Notification& notification);
  void OnTest(const Notification& notification);
  void OnAbout(const Notification& notification);
  void OnExit(const Notification& notification);

 protected:
  // The banner in the lower right corner.
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // It says which member keeps each control it makes.
  friend struct ControlTable;

  // The controls in their start state, both lists filled for the directory (empty: the current
  // one).
  void SetUp(const std::string& directory);
  void MakeControls();
  void OpenOnStartFile(const std::optional<StartFile>& start);
  void ShowButtonRow(ButtonRow row);
  // The accepted rate, or nothing once the rejection has been shown.
  std::optional<std::int32_t> ReadSampleRate();
  void FitOuterSize();
  // A screen reader's label for the banner, which the window paints.
  void PresentBanner();
  void Play(const SoundImage& image);

  // The controls, in the order the control table (control_table.h) makes them, which is also
  // the order of Tab.
  PushButton* m_okButton = nullptr;
  PushButton* m_aboutButton = nullptr;
  PushButton* m_convertButton = nullptr;
  PushButton* m_testButton = nullptr;
  PushButton* m_exitButton = nullptr;
  GroupBox* m_fileNameGroup = nullptr;
  EditField* m_fileNameEdit = nullptr;
  GroupBox* m_filesGroup = nullptr;
  ListBox* m_fileList = nullptr;
  GroupBox* m_directoriesGroup = nullptr;
  ListBox* m_directoryList = nullptr;
  StaticText* m_pathText = nullptr;
  GroupBox* m_soundFileGroup = nullptr;
  GroupBox* m_sampleRateGroup = nullptr;
  RadioButton* m_rate22000Radio = nullptr;
  RadioButton* m_rate11000Radio = nullptr;
  RadioButton* m_rate7330Radio = nullptr;
  RadioButton* m_rate5500Radio = nullptr;
  RadioButton* m_otherRateRadio = nullptr;
  EditField* m_otherRateEdit = nullptr;

  // What the listings and the look-ups have read of the directories.
  std::unique_ptr<DirectorySnapshot> m_directories;
  // The remembered file-name pattern: the last part of the text that Ok last ran on.
  std::string m_fileMask = "*.*";
  // The last text of OtherRateEdit that the digits-only filter accepted, and the field's selection
  // then, start and end.
  std::string m_savedRateText;
  struct Selection {
    int start = 0;
    int end = 0;
  } m_savedSelection;
  // While a sound plays, no handler runs: even a change of focus that the window manager makes
  // is not acted on.
  bool m_playing = false;
  // The file that the program was started on cannot be opened: the box that says so is still to
  // be shown.
  bool m_startFileRefused = false;
};

}  // namespace quavermill
