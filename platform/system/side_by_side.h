#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace quavermill {

// Splits [0, count) into consecutive pieces of at least `leastEach` items, at most `mostPieces` of
// them, and calls `work(begin, end)` on each piece, the pieces side by side on threads of their
// own; short of threads, one after the other. Returns the pieces' bounds, the first 0 and the last
// `count`, once every piece is done.
std::vector<std::size_t> SideBySide(std::size_t count, std::size_t leastEach,
                                    std::size_t mostPieces,
                                    const std::function<void(std::size_t, std::size_t)>& work);

}  // namespace quavermill
