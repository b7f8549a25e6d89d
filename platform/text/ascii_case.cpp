/*
 * Applies the mapping of single ASCII letters to whole strings, to convert a copy or to compare
 * two.
 */
#include "ascii_case.h"

#include <algorithm>

namespace quavermill {

std::string UpperCaseAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), &UpperAscii);
  return text;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // With both ends given, strings of different lengths compare unequal.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return UpperAscii(x) == UpperAscii(y); });
}

}  // namespace quavermill
