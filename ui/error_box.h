#pragma once

#include <string>

class QWidget;

namespace quavermill {

// The box in which the window tells why a command failed: captioned Error, with the stop icon
// and OK alone.
void ShowErrorBox(QWidget* window, const std::string& text);

}  // namespace quavermill
