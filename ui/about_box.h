#pragma once

#include <cstdint>
#include <string>

// The program's version, as the About box names it; the banner carries its own copy in its text.
inline constexpr char VersionText[] = QUAVERMILL_VERSION;

// The operating mode that the system's configuration flags tell.
std::string ModeText(std::uint32_t winFlags);
// The count in plain decimal digits, as the box shows it.
std::string FreeMemoryText(std::int64_t freeBytes);
