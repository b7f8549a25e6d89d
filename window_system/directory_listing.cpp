#include "directory_listing.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <memory>

#include "controls.h"
#include "names/wildcard.h"
#include "platform/ascii_case.h"
#include "platform/current_directory.h"
#include "platform/directory_snapshot.h"
#include "window_services.h"

namespace {

// The kind first: it is the cheaper test, and a directory listing passes over every file by it.
// The pattern that the browser starts with matches every name, and is not tried on each.
bool IsListed(const DirectoryEntry& entry, std::string_view pattern, unsigned fileType) {
  bool files = !(fileType & DDL_EXCLUSIVE);
  bool directories = (fileType & DDL_DIRECTORY) != 0;
  if (!(files && entry.kind == EntryKind::RegularFile) &&
      !(directories && entry.kind == EntryKind::Directory)) {
    return false;
  }
  if (entry.name.starts_with('.')) return false;
  return pattern == "*.*" || pattern == "*" || MatchesPattern(entry.name, pattern);
}

// Eight bytes of a name from `offset`, ASCII letters upper-cased, as one number whose order is
// theirs: the first byte is the most significant on any host, and one comparison of two such
// numbers compares eight characters. Bytes past the end count as zero, which no name holds.
std::uint64_t FoldedBytes(const std::string& name, std::size_t offset) {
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

int CompareFolded(const std::string& a, const std::string& b, std::size_t from) {
  std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = from; i < common; ++i) {
    auto x = static_cast<unsigned char>(UpperAscii(a[i]));
    auto y = static_cast<unsigned char>(UpperAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// By name, ASCII letters without regard to case and ties by the exact bytes: the brackets that a
// directory is shown in take no part. Small rows that carry the first sixteen folded bytes settle
// most comparisons of 100,000 names without touching the strings.
struct Row {
  std::uint64_t first;
  std::uint64_t second;
  const DirectoryEntry* entry;
};

void SortByName(std::vector<Row>& rows) {
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    if (a.first != b.first) return a.first < b.first;
    if (a.second != b.second) return a.second < b.second;
    // Equal rows mean the same sixteen folded bytes, or the same folded name if shorter.
    const std::string& x = a.entry->name;
    const std::string& y = b.entry->name;
    int folded = CompareFolded(x, y, std::min<std::size_t>(16, std::min(x.size(), y.size())));
    return folded != 0 ? folded < 0 : x < y;
  });
}

// A name that is not valid UTF-8 is shown, and so picked, with replacement characters: it can be
// seen, and then fails to open like any name that names nothing. Only names beyond ASCII need the
// round trip.
std::string AsUtf8(const std::string& name) {
  bool ascii = std::all_of(name.begin(), name.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? name : QString::fromStdString(name).toStdString();
}

std::string Shown(const DirectoryEntry& entry) {
  std::string name = AsUtf8(entry.name);
  if (entry.kind != EntryKind::Directory) return name;
  // Built in place: GCC 12 at -O3 takes "[" + name + "]" for an overlapping copy.
  name.insert(name.begin(), '[');
  name.push_back(']');
  return name;
}

}  // namespace

bool DlgDirList(QWidget* window, const std::string& pathPattern, int listId, int staticId,
                unsigned fileType) {
  std::size_t slash = pathPattern.rfind('/');
  bool entered = slash == std::string::npos || ChangeDirectory(pathPattern.substr(0, slash + 1));
  std::string pattern = slash == std::string::npos ? pathPattern : pathPattern.substr(slash + 1);
  if (pattern.empty()) pattern = "*.*";

  // A current directory that cannot be had lists nothing at all. A file browser lists the same
  // directory twice in a row, files and then directories: the second listing reuses the first
  // one's read unless the directory has changed in between.
  std::string current = CurrentDirectory().value_or("");
  std::shared_ptr<const std::vector<DirectoryEntry>> entries;
  if (!current.empty()) entries = DirectoryEntries(current);
  std::vector<Row> rows;
  if (entries) {
    rows.reserve(entries->size());
    for (const DirectoryEntry& entry : *entries) {
      if (!IsListed(entry, pattern, fileType)) continue;
      rows.push_back({FoldedBytes(entry.name, 0), FoldedBytes(entry.name, 8), &entry});
    }
  }
  SortByName(rows);
  std::vector<std::string> shown;
  shown.reserve(rows.size() + 1);
  // The way up comes first, and is offered even where the directory itself cannot be read.
  if ((fileType & DDL_DIRECTORY) && current != "/") shown.emplace_back("[..]");
  // Sorted, the rows reach their entries in no order of memory: each entry is asked for some rows
  // ahead, so that the waits for memory overlap rather than follow one another.
  constexpr std::size_t kAhead = 16;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i + kAhead < rows.size()) __builtin_prefetch(rows[i + kAhead].entry);
    shown.push_back(Shown(*rows[i].entry));
  }
  if (auto* list = GetDlgItemAs<ListBox>(window, listId)) {
    list->SetListing(fileType);
    list->FillSilently(std::move(shown));
  }
  if (staticId != 0) SetDlgItemText(window, staticId, current);
  return entered && entries != nullptr;
}

std::string DlgDirSelect(QWidget* window, int listId) {
  auto* list = GetDlgItemAs<ListBox>(window, listId);
  if (!list || list->SelectedIndex() < 0) return {};
  const std::string& entry = list->Entry(list->SelectedIndex());
  if ((list->Listing() & DDL_DIRECTORY) && entry.starts_with('[') && entry.ends_with(']')) {
    return entry.substr(1, entry.size() - 2) + "/";
  }
  return entry;
}
