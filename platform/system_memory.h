#pragma once

#include <cstdint>

// Bytes of memory the system can grant now without swapping. A block larger than this is refused
// up front rather than handed out by overcommit and paid for later.
std::int64_t AvailableMemoryBytes();
