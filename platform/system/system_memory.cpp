/*
 * Answers memory queries from the kernel's own estimate, or from the count of free pages where
 * that cannot be read, and reports a fixed set of mode flags.
 */
#include "system_memory.h"

#include <unistd.h>

#include <fstream>
#include <limits>
#include <string>

namespace quavermill {

std::int64_t AvailableMemoryBytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::int64_t kibibytes = 0;
  std::string unit;
  while (meminfo >> key >> kibibytes >> unit) {
    if (key == "MemAvailable:") return kibibytes * 1024;
  }
  long pages = ::sysconf(_SC_AVPHYS_PAGES);
  long pageSize = ::sysconf(_SC_PAGESIZE);
  // Unknown memory counts as unlimited, so a comparison with it refuses nothing.
  if (pages < 0 || pageSize < 0) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(pages) * pageSize;
}

std::uint32_t GetWinFlags() { return WF_PMODE | WF_ENHANCED | WF_PAGING; }

std::int64_t GetFreeSpace(unsigned) { return AvailableMemoryBytes(); }

}  // namespace quavermill
