/*
 * Cuts a range into near-equal pieces, runs the first on the calling thread and the others on
 * helpers, which are joined on return.
 */
#include "side_by_side.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace quavermill {

std::vector<std::size_t> SideBySide(std::size_t count, std::size_t leastEach,
                                    std::size_t mostPieces,
                                    const std::function<void(std::size_t, std::size_t)>& work) {
  std::size_t pieces = std::clamp<std::size_t>(count / std::max<std::size_t>(leastEach, 1), 1,
                                               std::max<std::size_t>(mostPieces, 1));
  std::vector<std::size_t> bounds;
  // Count 10 in 3 pieces gives bounds 0, 3, 6, 10.
  for (std::size_t piece = 0; piece <= pieces; ++piece) bounds.push_back(count * piece / pieces);
  std::vector<std::jthread> helpers;
  std::size_t piece = 1;
  try {
    for (; piece < pieces; ++piece) helpers.emplace_back(work, bounds[piece], bounds[piece + 1]);
  } catch (const std::system_error&) {
    // piece still names the one whose thread failed to start, so none is skipped or repeated.
    for (; piece < pieces; ++piece) work(bounds[piece], bounds[piece + 1]);
  }
  work(bounds[0], bounds[1]);
  return bounds;
}

}  // namespace quavermill
