#include "directory_listing.h"

#include <QString>
#include <algorithm>
#include <memory>

#include "controls.h"
#include "names/listing_order.h"
#include "names/wildcard.h"
#include "platform/directories/current_directory.h"
#include "platform/directories/directory_snapshot.h"
#include "platform/system/side_by_side.h"
#include "platform/text/path_parts.h"
#include "window_services.h"

namespace quavermill {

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

bool DlgDirList(QWidget* window, DirectorySnapshot& directories, const std::string& pathPattern,
                int listId, int staticId, unsigned fileType) {
  std::string directory = DirectoryOf(pathPattern);
  bool entered = directory.empty() || ChangeDirectory(directories, directory);
  std::string pattern(NameOf(pathPattern));
  if (pattern.empty()) pattern = "*.*";

  // A current directory that cannot be had lists nothing at all. A file browser lists the same
  // directory twice in a row, files and then directories: the second listing reuses the first
  // one's read unless the directory has changed in between.
  std::string current = CurrentDirectory().value_or("");
  std::shared_ptr<const std::vector<DirectoryEntry>> entries;
  if (!current.empty()) entries = directories.Entries(current);
  std::vector<const DirectoryEntry*> listed;
  if (entries) {
    listed.reserve(entries->size());
    for (const DirectoryEntry& entry : *entries) {
      if (IsListed(entry, pattern, fileType)) listed.push_back(&entry);
    }
  }
  SortForListing(listed);
  // The way up comes first, and is offered even where the directory itself cannot be read.
  std::size_t up = (fileType & DDL_DIRECTORY) && current != "/" ? 1 : 0;
  std::vector<std::string> shown(up + listed.size());
  if (up) shown[0] = "[..]";
  // Sorted, the entries come in no order of memory: each is asked for some rows ahead, so that
  // the waits for memory overlap rather than follow one another, and the pieces of a long listing
  // are made side by side.
  constexpr std::size_t kAhead = 16, kRowsPerPiece = 16384, kMostPieces = 4;
  SideBySide(listed.size(), kRowsPerPiece, kMostPieces, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      if (i + kAhead < end) __builtin_prefetch(listed[i + kAhead]);
      shown[up + i] = Shown(*listed[i]);
    }
  });
  if (auto* list = GetDlgItemAs<ListBox>(window, listId)) {
    list->SetListing(fileType);
    list->FillSilently(std::move(shown), current);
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

}  // namespace quavermill
