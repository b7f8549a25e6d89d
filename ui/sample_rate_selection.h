#pragma once

#include <string>

// The last text of OtherRateEdit that the digits-only filter accepted, and the field's selection
// then, start and end. One of each for the whole run.
struct RateSelection {
  int start = 0;
  int end = 0;
};
extern std::string SavedRateText;
extern RateSelection SavedSelection;
