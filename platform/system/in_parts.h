#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace quavermill {

// Splits [0, count) into consecutive parts of at least `perPart` items, at most `mostParts` of
// them, and calls `work(begin, end)` on each part, the parts side by side on threads of their own;
// short of threads, one after the other. Returns the parts' bounds, the first 0 and the last
// `count`, once every part is done.
std::vector<std::size_t> InParts(std::size_t count, std::size_t perPart, std::size_t mostParts,
                                 const std::function<void(std::size_t, std::size_t)>& work);

}  // namespace quavermill
