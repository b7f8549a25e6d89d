#pragma once

#include <variant>

#include "control_ids.h"
#include "main_window.h"
#include "window_system/controls.h"

namespace quavermill {

// The member of the main window that keeps a control, as its kind.
using ControlMember =
    std::variant<PushButton * MainWindow::*, GroupBox * MainWindow::*, EditField * MainWindow::*,
                 ListBox * MainWindow::*, StaticText * MainWindow::*, RadioButton * MainWindow::*>;

// One child control of the main window. Position and size are in pixels of the client area.
struct ControlSpec {
  const char* name;
  int id;
  ControlKind kind;
  const char* caption;
  int x, y, w, h;
  ControlMember member;
};

// In creation order, which is also the order of Tab; "&" marks the mnemonic.
struct ControlTable {
  // clang-format off
  static constexpr ControlSpec rows[] = {
      {"OkButton", ControlId::OkButton, ControlKind::DefaultPushButton, "&Ok", 339, 120, 80, 30, &MainWindow::m_okButton},
      {"AboutButton", ControlId::AboutButton, ControlKind::PushButton, "&About...", 431, 120, 80, 30, &MainWindow::m_aboutButton},
      {"ConvertButton", ControlId::ConvertButton, ControlKind::PushButton, "&Convert", 339, 152, 80, 30, &MainWindow::m_convertButton},
      {"TestButton", ControlId::TestButton, ControlKind::PushButton, "&Test", 431, 152, 80, 30, &MainWindow::m_testButton},
      {"ExitButton", ControlId::ExitButton, ControlKind::PushButton, "E&xit", 385, 184, 80, 30, &MainWindow::m_exitButton},
      {"FileNameGroup", ControlId::FileNameGroup, ControlKind::GroupBox, "File &Name", 16, 27, 307, 58, &MainWindow::m_fileNameGroup},
      {"FileNameEdit", ControlId::FileNameEdit, ControlKind::EditField, "*.*", 21, 50, 297, 30, &MainWindow::m_fileNameEdit},
      {"FilesGroup", ControlId::FilesGroup, ControlKind::GroupBox, "&Files", 16, 88, 148, 177, &MainWindow::m_filesGroup},
      {"FileList", ControlId::FileList, ControlKind::ListBox, "", 22, 114, 135, 150, &MainWindow::m_fileList},
      {"DirectoriesGroup", ControlId::DirectoriesGroup, ControlKind::GroupBox, "&Directories", 174, 88, 149, 177, &MainWindow::m_directoriesGroup},
      {"DirectoryList", ControlId::DirectoryList, ControlKind::ListBox, "", 180, 114, 136, 150, &MainWindow::m_directoryList},
      {"PathText", ControlId::PathText, ControlKind::StaticText, "c:\\", 16, 282, 500, 32, &MainWindow::m_pathText},
      {"SoundFileGroup", ControlId::SoundFileGroup, ControlKind::GroupBox, "Sound File", 6, 5, 327, 269, &MainWindow::m_soundFileGroup},
      {"SampleRateGroup", ControlId::SampleRateGroup, ControlKind::GroupBox, "Sample Rate", 339, 5, 172, 110, &MainWindow::m_sampleRateGroup},
      {"Rate22000Radio", ControlId::Rate22000Radio, ControlKind::RadioButton, "&22000", 346, 27, 78, 30, &MainWindow::m_rate22000Radio},
      {"Rate11000Radio", ControlId::Rate11000Radio, ControlKind::RadioButton, "&11000", 427, 27, 78, 30, &MainWindow::m_rate11000Radio},
      {"Rate7330Radio", ControlId::Rate7330Radio, ControlKind::RadioButton, "&7330", 346, 53, 78, 30, &MainWindow::m_rate7330Radio},
      {"Rate5500Radio", ControlId::Rate5500Radio, ControlKind::RadioButton, "&5500", 427, 53, 78, 30, &MainWindow::m_rate5500Radio},
      {"OtherRateRadio", ControlId::OtherRateRadio, ControlKind::RadioButton, "Othe&r", 346, 80, 78, 30, &MainWindow::m_otherRateRadio},
      {"OtherRateEdit", ControlId::OtherRateEdit, ControlKind::EditField, "", 427, 80, 70, 30, &MainWindow::m_otherRateEdit},
  };
  // clang-format on
};

inline constexpr const auto& kControlTable = ControlTable::rows;

// What a screen reader calls the controls that have no caption of their own: the words a person
// reads beside them, in the group box that frames them or in the rate field's radio button.
struct AccessibleName {
  int id;
  const char* name;
};
inline constexpr AccessibleName kAccessibleNames[] = {
    {ControlId::FileNameEdit, "File Name"},
    {ControlId::FileList, "Files"},
    {ControlId::DirectoryList, "Directories"},
    {ControlId::OtherRateEdit, "Other rate"},
};

}  // namespace quavermill
