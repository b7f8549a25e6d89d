#pragma once

#include <cstdint>
#include <string>

namespace quavermill {

// The system's version that the About box names, as the banner does: the release's first two
// numbers, which every 1.3.x release keeps (--version gives the whole one).
inline constexpr char VersionText[] = QUAVERMILL_SERIES;

// The operating mode that the system's configuration flags tell.
std::string ModeText(std::uint32_t winFlags);
// The count in plain decimal digits, as the box shows it.
std::string FreeMemoryText(std::int64_t freeBytes);

}  // namespace quavermill
