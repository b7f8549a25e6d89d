/*
 * Cuts a range into nearly equal parts and runs a callback on them, the first on the calling
 * thread and the others on helper threads, which are joined as the function returns.
 */
#include "in_parts.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace quavermill {

std::vector<std::size_t> InParts(std::size_t count, std::size_t perPart, std::size_t mostParts,
                                 const std::function<void(std::size_t, std::size_t)>& work) {
  std::size_t parts = std::clamp<std::size_t>(count / std::max<std::size_t>(perPart, 1), 1,
                                              std::max<std::size_t>(mostParts, 1));
  std::vector<std::size_t> bounds;
  // Ten items in three parts give the bounds 0, 3, 6 and 10.
  for (std::size_t part = 0; part <= parts; ++part) bounds.push_back(count * part / parts);
  std::vector<std::jthread> helpers;
  std::size_t part = 1;
  try {
    for (; part < parts; ++part) helpers.emplace_back(work, bounds[part], bounds[part + 1]);
  } catch (const std::system_error&) {
    // The index still names the part whose thread failed to start, so none is skipped or repeated.
    for (; part < parts; ++part) work(bounds[part], bounds[part + 1]);
  }
  work(bounds[0], bounds[1]);
  return bounds;
}

}  // namespace quavermill
