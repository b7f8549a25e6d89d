#pragma once

#include <string_view>
#include <vector>

#include "platform/directories/directory_entries.h"

namespace quavermill {

// The order of a listing: by name, ASCII letters without regard to case, ties by the exact bytes.
// Its definition, which no listing calls: SortForListing's keyed sort must agree with it, and the
// tests and the fuzzer hold it to that.
bool ListedBefore(std::string_view a, std::string_view b);

// The entries in the order of ListedBefore, as a large listing wants them at once: keyed on their
// first folded bytes, and sorted in parts side by side where there are many.
void SortForListing(std::vector<const DirectoryEntry*>& entries);

}  // namespace quavermill
