// SplitPath's three parts put back together give the path, whatever it is.

#include <cstddef>
#include <cstdint>
#include <string>

#include "names/paths.h"

using namespace quavermill;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string path(reinterpret_cast<const char*>(data), size);
  PathParts parts = SplitPath(path);
  // Joining alone proves little, since a split that left the whole path in the name would pass it,
  // so the shape of the parts is checked too.
  if (!parts.directory.empty() && parts.directory.back() != '/') __builtin_trap();
  if (parts.name.find('/') != std::string::npos) __builtin_trap();
  if (parts.extension.find('/') != std::string::npos) __builtin_trap();
  // An empty extension is allowed, as for ".raw", whose leading dot stays in the name.
  if (!parts.extension.empty() && parts.extension.front() != '.') __builtin_trap();
  if (parts.directory + parts.name + parts.extension != path) __builtin_trap();
  return 0;
}
