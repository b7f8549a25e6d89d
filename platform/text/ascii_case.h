#pragma once

#include <string>
#include <string_view>

namespace quavermill {

// File names are compared and upper-cased in ASCII only, so that the bytes of UTF-8 names pass
// through unchanged.
constexpr char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string UpperCaseAscii(std::string text);
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace quavermill
