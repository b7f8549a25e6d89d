#pragma once

#include <cstdint>

namespace quavermill {

// Bytes of memory the system can grant now without swapping. A block larger than this is refused
// up front rather than handed out by overcommit and paid for later.
std::int64_t AvailableMemoryBytes();

enum WinFlags : std::uint32_t {
  WF_PMODE = 0x0001,
  WF_STANDARD = 0x0010,
  WF_ENHANCED = 0x0020,
  WF_PAGING = 0x0800,
};

// The host is a protected-mode system with paged virtual memory, so it is reported as the
// enhanced mode that such a system ran in.
std::uint32_t GetWinFlags();

enum GlobalMemoryFlags : unsigned { GMEM_NOT_BANKED = 0x1000 };

// Free bytes as a 64-bit count: a 32-bit figure would wrap on any machine of today. No memory is
// banked here, so the flags change nothing.
std::int64_t GetFreeSpace(unsigned flags);

}  // namespace quavermill
