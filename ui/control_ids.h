#pragma once

namespace quavermill {

// The ids by which the main window and its handlers reach their controls.
namespace ControlId {
enum : int {
  OkButton = 1,
  TestButton = 100,
  AboutButton = 101,
  ExitButton = 102,
  SoundFileGroup = 103,
  FileNameGroup = 104,
  FileNameEdit = 105,
  PathText = 107,
  FilesGroup = 108,
  FileList = 109,
  DirectoriesGroup = 110,
  DirectoryList = 111,
  SampleRateGroup = 112,
  Rate22000Radio = 113,
  Rate11000Radio = 114,
  Rate7330Radio = 115,
  Rate5500Radio = 116,
  ConvertButton = 117,
  OtherRateRadio = 118,
  OtherRateEdit = 119,
};
}  // namespace ControlId

}  // namespace quavermill
