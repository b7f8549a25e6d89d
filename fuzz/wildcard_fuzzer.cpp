// The matcher takes any name and any pattern in reasonable time, and keeps its plain promises.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "names/wildcard.h"

using namespace quavermill;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t split = data[0] % (input.size() + 1);
  std::string_view name = input.substr(0, split);
  std::string_view pattern = input.substr(split);
  MatchesPattern(name, pattern);
  if (!MatchesPattern(name, "*")) __builtin_trap();
  if (name.find_first_of("*?") == std::string_view::npos && !MatchesPattern(name, name)) {
    __builtin_trap();
  }
  return 0;
}
