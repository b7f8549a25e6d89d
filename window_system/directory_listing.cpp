#include "directory_listing.h"

#include <algorithm>
#include <cstdint>

#include "controls.h"
#include "names/wildcard.h"
#include "platform/ascii_case.h"
#include "platform/directory_reading.h"
#include "window_services.h"

namespace {

bool IsListed(const DirectoryEntry& entry, std::string_view pattern, unsigned fileType) {
  if (entry.name.starts_with('.') || !MatchesPattern(entry.name, pattern)) return false;
  bool files = !(fileType & DDL_EXCLUSIVE);
  bool directories = (fileType & DDL_DIRECTORY) != 0;
  return (files && entry.kind == EntryKind::RegularFile) ||
         (directories && entry.kind == EntryKind::Directory);
}

// The first eight bytes of a folded name as one number, which settles most comparisons without
// touching the strings.
std::uint64_t PrefixOf(const std::string& key) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    prefix = (prefix << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
  }
  return prefix;
}

// By name, ASCII letters without regard to case and ties by the exact bytes: the brackets that a
// directory is shown in take no part. Small rows keep a directory of 100,000 names quick to sort.
void SortByName(std::vector<DirectoryEntry>& entries) {
  struct Row {
    std::uint64_t prefix;
    std::string key;
    std::size_t index;
  };
  std::vector<Row> rows;
  rows.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string key = UpperCaseAscii(entries[i].name);
    rows.push_back({PrefixOf(key), std::move(key), i});
  }
  std::sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    int folded = a.key.compare(b.key);
    return folded != 0 ? folded < 0 : entries[a.index].name < entries[b.index].name;
  });
  std::vector<DirectoryEntry> sorted;
  sorted.reserve(entries.size());
  for (const Row& row : rows) sorted.push_back(std::move(entries[row.index]));
  entries = std::move(sorted);
}

std::string Shown(DirectoryEntry&& entry) {
  return entry.kind == EntryKind::Directory ? "[" + entry.name + "]" : std::move(entry.name);
}

}  // namespace

bool DlgDirList(QWidget* window, const std::string& pathPattern, int listId, int staticId,
                unsigned fileType) {
  std::size_t slash = pathPattern.rfind('/');
  bool entered = slash == std::string::npos || ChangeDirectory(pathPattern.substr(0, slash + 1));
  std::string pattern = slash == std::string::npos ? pathPattern : pathPattern.substr(slash + 1);
  if (pattern.empty()) pattern = "*.*";

  // A current directory that cannot be had lists nothing at all.
  std::string current = CurrentDirectory().value_or("");
  std::optional<std::vector<DirectoryEntry>> entries;
  if (!current.empty()) entries = ReadDirectory(current);
  std::vector<DirectoryEntry> listed;
  if (entries) {
    for (DirectoryEntry& entry : *entries) {
      if (IsListed(entry, pattern, fileType)) listed.push_back(std::move(entry));
    }
  }
  SortByName(listed);
  std::vector<std::string> shown;
  shown.reserve(listed.size() + 1);
  // The way up comes first, and is offered even where the directory itself cannot be read.
  if ((fileType & DDL_DIRECTORY) && current != "/") shown.push_back("[..]");
  for (DirectoryEntry& entry : listed) shown.push_back(Shown(std::move(entry)));
  if (auto* list = GetDlgItemAs<ListBox>(window, listId)) {
    list->SetListing(fileType);
    list->FillSilently(shown);
  }
  if (staticId != 0) SetDlgItemText(window, staticId, current);
  return entered && entries.has_value();
}

std::string DlgDirSelect(QWidget* window, int listId) {
  auto* list = GetDlgItemAs<ListBox>(window, listId);
  if (!list || list->SelectedIndex() < 0) return {};
  QString entry = list->item(list->SelectedIndex())->text();
  if ((list->Listing() & DDL_DIRECTORY) && entry.startsWith('[') && entry.endsWith(']')) {
    return entry.mid(1, entry.size() - 2).toStdString() + "/";
  }
  return entry.toStdString();
}
