// ExpandPath gives an absolute, folded, upper-case path within the host's limits, whatever it is
// given.

#include <cstddef>
#include <cstdint>
#include <string>

#include "names/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string expanded = ExpandPath({reinterpret_cast<const char*>(data), size});
  if (expanded.empty() || expanded.front() != '/' || expanded.size() > 4095) __builtin_trap();
  for (char c : expanded) {
    if (c >= 'a' && c <= 'z') __builtin_trap();
  }
  // A path cut at the limit may end in part of a component; every other component is whole.
  bool cut = expanded.size() == 4095;
  std::size_t start = 1;
  while (start < expanded.size()) {
    std::size_t end = std::min(expanded.find('/', start), expanded.size());
    std::string component = expanded.substr(start, end - start);
    bool last = end == expanded.size();
    if (component.size() > 255) __builtin_trap();
    if (!(cut && last) && (component.empty() || component == "." || component == "..")) {
      __builtin_trap();
    }
    start = end + 1;
  }
  return 0;
}
