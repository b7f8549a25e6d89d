#pragma once

#include <string>

#include "platform/ascii_case.h"

// Names are kept in one character set, UTF-8, so there is nothing to convert.
inline std::string OemToAnsi(std::string text) { return text; }

// Only ASCII letters change, so that the bytes of other characters pass unchanged.
inline std::string AnsiUpper(std::string text) { return UpperCaseAscii(std::move(text)); }
