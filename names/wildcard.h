#pragma once

#include <string_view>

namespace quavermill {

// "*" stands for any run of characters, "?" for one character; ASCII letters match without regard
// to case. A pattern that ends in ".*" also matches a name with no dot, so "*.*" matches every
// name.
bool MatchesPattern(std::string_view name, std::string_view pattern);

}  // namespace quavermill
