#include "listing_order.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/system/side_by_side.h"
#include "platform/text/ascii_case.h"

namespace quavermill {

namespace {

int CompareFolded(std::string_view a, std::string_view b, std::size_t from) {
  std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = from; i < common; ++i) {
    auto x = static_cast<unsigned char>(UpperAscii(a[i]));
    auto y = static_cast<unsigned char>(UpperAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Eight bytes of a name from `offset`, ASCII letters upper-cased, as one number whose order is
// theirs: the first byte is the most significant on any host, and one comparison of two such
// numbers compares eight characters. Bytes past the end count as zero, which no name holds.
std::uint64_t FoldedBytes(std::string_view name, std::size_t offset) {
  constexpr std::uint64_t kOnes = 0x0101010101010101, kHigh = 0x8080808080808080;
  std::uint64_t bytes = 0;
  std::size_t end = std::min(name.size(), offset + 8);
  for (std::size_t i = offset; i < end; ++i) {
    bytes |= std::uint64_t{static_cast<unsigned char>(name[i])} << (56 - 8 * (i - offset));
  }
  std::uint64_t low = bytes & ~kHigh;
  std::uint64_t fromA = low + (0x80 - 'a') * kOnes;
  std::uint64_t pastZ = low + (0x80 - 'z' - 1) * kOnes;
  std::uint64_t lower = fromA & ~pastZ & ~bytes & kHigh;
  return bytes ^ (lower >> 2);
}

// Small rows that carry the first sixteen folded bytes settle most comparisons of 100,000 names
// without touching the strings.
struct Row {
  std::uint64_t first;
  std::uint64_t second;
  const DirectoryEntry* entry;
};

// A type of its own, so that the sort inlines it.
struct RowBefore {
  bool operator()(const Row& a, const Row& b) const {
    if (a.first != b.first) return a.first < b.first;
    if (a.second != b.second) return a.second < b.second;
    // Equal rows mean the same sixteen folded bytes, or the same folded name if shorter.
    const std::string& x = a.entry->name;
    const std::string& y = b.entry->name;
    int folded = CompareFolded(x, y, std::min<std::size_t>(16, std::min(x.size(), y.size())));
    return folded != 0 ? folded < 0 : x < y;
  }
};

}  // namespace

bool ListedBefore(std::string_view a, std::string_view b) {
  int folded = CompareFolded(a, b, 0);
  return folded != 0 ? folded < 0 : a < b;
}

void SortForListing(std::vector<const DirectoryEntry*>& entries) {
  // Each piece of the rows is keyed and sorted side by side with the others, and the sorted pieces
  // are then merged in pairs, the pairs of each round side by side, from one buffer into the
  // other. Neither buffer is filled before it is written: fresh memory costs its first touch.
  constexpr std::size_t kRowsPerPiece = 16384, kMostPieces = 4;
  std::size_t count = entries.size();
  auto rows = std::make_unique_for_overwrite<Row[]>(count);
  auto sortPiece = [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      rows[i] = {FoldedBytes(entries[i]->name, 0), FoldedBytes(entries[i]->name, 8), entries[i]};
    }
    std::sort(rows.get() + begin, rows.get() + end, RowBefore{});
  };
  std::vector<std::size_t> bounds = SideBySide(count, kRowsPerPiece, kMostPieces, sortPiece);
  if (bounds.size() > 2) {
    auto merged = std::make_unique_for_overwrite<Row[]>(count);
    while (bounds.size() > 2) {
      std::size_t pairs = bounds.size() / 2;
      SideBySide(pairs, 1, pairs, [&](std::size_t first, std::size_t last) {
        for (std::size_t pair = first; pair < last; ++pair) {
          std::size_t begin = bounds[2 * pair];
          std::size_t middle = bounds[std::min(2 * pair + 1, bounds.size() - 1)];
          std::size_t end = bounds[std::min(2 * pair + 2, bounds.size() - 1)];
          std::merge(rows.get() + begin, rows.get() + middle, rows.get() + middle, rows.get() + end,
                     merged.get() + begin, RowBefore{});
        }
      });
      std::vector<std::size_t> joined;
      for (std::size_t i = 0; i < bounds.size(); i += 2) joined.push_back(bounds[i]);
      if (joined.back() != count) joined.push_back(count);
      bounds = std::move(joined);
      std::swap(rows, merged);
    }
  }
  for (std::size_t i = 0; i < count; ++i) entries[i] = rows[i].entry;
}

}  // namespace quavermill
