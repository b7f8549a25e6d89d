// SplitPath's three parts put back together give the path, whenever no part was cut.

#include <cstddef>
#include <cstdint>
#include <string>

#include "names/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string path(reinterpret_cast<const char*>(data), size);
  PathParts parts = SplitPath(path);
  if (!parts.directory.empty() && parts.directory.back() != '/') __builtin_trap();
  if (parts.name.find('/') != std::string::npos) __builtin_trap();
  if (parts.extension.find('/') != std::string::npos) __builtin_trap();
  if (!parts.extension.empty() && parts.extension.front() != '.') __builtin_trap();
  if (parts.name.size() > 255 || parts.extension.size() > 255 || parts.directory.size() > 4095) {
    __builtin_trap();
  }
  bool cut =
      parts.name.size() == 255 || parts.extension.size() == 255 || parts.directory.size() == 4095;
  if (!cut && parts.directory + parts.name + parts.extension != path) __builtin_trap();
  return 0;
}
