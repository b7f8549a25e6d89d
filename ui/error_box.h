#pragma once

#include <string>

class QWidget;

// The box in which the window tells why a command failed: captioned Error, with the stop icon
// and OK alone.
void ShowErrorBox(QWidget* window, const std::string& text);
