#pragma once

#include "control_ids.h"
#include "window_system/controls.h"

// One child control of the main window. Position and size are in pixels of the client area.
struct ControlSpec {
  const char* name;
  int id;
  ControlKind kind;
  const char* caption;
  int x, y, w, h;
};

// In creation order, which is also the order of Tab; "&" marks the mnemonic.
// clang-format off
inline constexpr ControlSpec kControlTable[] = {
    {"OkButton", ControlId::OkButton, ControlKind::DefaultPushButton, "&Ok", 339, 120, 80, 30},
    {"AboutButton", ControlId::AboutButton, ControlKind::PushButton, "&About...", 431, 120, 80, 30},
    {"ConvertButton", ControlId::ConvertButton, ControlKind::PushButton, "&Convert", 339, 152, 80, 30},
    {"TestButton", ControlId::TestButton, ControlKind::PushButton, "&Test", 431, 152, 80, 30},
    {"ExitButton", ControlId::ExitButton, ControlKind::PushButton, "E&xit", 385, 184, 80, 30},
    {"FileNameGroup", ControlId::FileNameGroup, ControlKind::GroupBox, "File &Name", 16, 27, 307, 58},
    {"FileNameEdit", ControlId::FileNameEdit, ControlKind::EditField, "*.*", 21, 50, 297, 30},
    {"FilesGroup", ControlId::FilesGroup, ControlKind::GroupBox, "&Files", 16, 88, 148, 177},
    {"FileList", ControlId::FileList, ControlKind::ListBox, "", 22, 114, 135, 150},
    {"DirectoriesGroup", ControlId::DirectoriesGroup, ControlKind::GroupBox, "&Directories", 174, 88, 149, 177},
    {"DirectoryList", ControlId::DirectoryList, ControlKind::ListBox, "", 180, 114, 136, 150},
    {"PathText", ControlId::PathText, ControlKind::StaticText, "c:\\", 16, 282, 500, 32},
    {"SoundFileGroup", ControlId::SoundFileGroup, ControlKind::GroupBox, "Sound File", 6, 5, 327, 269},
    {"SampleRateGroup", ControlId::SampleRateGroup, ControlKind::GroupBox, "Sample Rate", 339, 5, 172, 110},
    {"Rate22000Radio", ControlId::Rate22000Radio, ControlKind::RadioButton, "&22000", 346, 27, 78, 30},
    {"Rate11000Radio", ControlId::Rate11000Radio, ControlKind::RadioButton, "&11000", 427, 27, 78, 30},
    {"Rate7330Radio", ControlId::Rate7330Radio, ControlKind::RadioButton, "&7330", 346, 53, 78, 30},
    {"Rate5500Radio", ControlId::Rate5500Radio, ControlKind::RadioButton, "&5500", 427, 53, 78, 30},
    {"OtherRateRadio", ControlId::OtherRateRadio, ControlKind::RadioButton, "Othe&r", 346, 80, 78, 30},
    {"OtherRateEdit", ControlId::OtherRateEdit, ControlKind::EditField, "", 427, 80, 70, 30},
};
// clang-format on
