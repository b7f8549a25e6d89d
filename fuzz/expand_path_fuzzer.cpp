// ExpandPath gives, whatever it is given, either nothing or an absolute, folded path within the
// host's limits; where no ".." could lead it through a link's target, every component is one that
// was typed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "names/paths.h"

using namespace quavermill;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string typed(reinterpret_cast<const char*>(data), size);
  std::optional<std::string> expanded = ExpandPath(typed);
  if (!expanded) return 0;
  if (expanded->empty() || expanded->front() != '/' || expanded->size() > 4095) __builtin_trap();
  std::size_t start = 1;
  while (start < expanded->size()) {
    std::size_t end = std::min(expanded->find('/', start), expanded->size());
    std::string component = expanded->substr(start, end - start);
    if (component.empty() || component == "." || component == ".." || component.size() > 255) {
      __builtin_trap();
    }
    // Never cut: each component stands whole in the typed text. A ".." after a link goes on from
    // the link's target, whose components were never typed.
    bool asTyped = typed.starts_with('/') && typed.find("..") == std::string::npos;
    if (asTyped && typed.find(component) == std::string::npos) __builtin_trap();
    start = end + 1;
  }
  return 0;
}
