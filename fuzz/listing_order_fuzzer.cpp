// The listing's sort keys its names on their first folded bytes and sorts in parts: whatever the
// names, the order is that of the plain rule, every letter folded and ties by the bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "names/listing_order.h"

using namespace quavermill;

namespace {

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

bool PlainBefore(const std::string& a, const std::string& b) {
  std::string x = Folded(a), y = Folded(b);
  return x != y ? x < y : a < b;
}

}  // namespace

// The names are the input's lines.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<DirectoryEntry> entries;
  for (std::size_t start = 0; start <= input.size();) {
    std::size_t end = std::min(input.find('\n', start), input.size());
    entries.push_back({std::string(input.substr(start, end - start)), EntryKind::RegularFile});
    start = end + 1;
  }
  std::vector<const DirectoryEntry*> listed;
  for (const DirectoryEntry& entry : entries) listed.push_back(&entry);
  SortForListing(listed);
  for (std::size_t i = 1; i < listed.size(); ++i) {
    const std::string& a = listed[i - 1]->name;
    const std::string& b = listed[i]->name;
    if (PlainBefore(b, a) || ListedBefore(b, a) != PlainBefore(b, a) ||
        ListedBefore(a, b) != PlainBefore(a, b)) {
      __builtin_trap();
    }
  }
  return 0;
}
