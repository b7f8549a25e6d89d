/*
 * Fills a list box with the entries of a directory and turns the picked row back into a path.
 * DlgDirList enters the directory named in the pattern, filters what it reads and puts directories
 * in brackets; DlgDirSelect undoes the brackets, guided by the file type that DlgDirList stored on
 * the list.
 */
#include "directory_listing.h"

#include "controls.h"
#include "platform/directory_reading.h"
#include "wildcard.h"
#include "window_services.h"

namespace {

constexpr char kListedTypeProperty[] = "dirListType";

bool IsListed(const DirectoryEntry& entry, std::string_view pattern, unsigned fileType) {
  // Every name with a leading dot is dropped, "." and ".." included; DlgDirList adds the way up
  // itself.
  if (entry.name.starts_with('.') || !MatchesPattern(entry.name, pattern)) return false;
  bool files = !(fileType & DDL_EXCLUSIVE);
  bool directories = (fileType & DDL_DIRECTORY) != 0;
  return (files && entry.kind == EntryKind::RegularFile) ||
         (directories && entry.kind == EntryKind::Directory);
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

  std::string current = CurrentDirectory();
  std::optional<std::vector<DirectoryEntry>> entries = ReadDirectory(current);
  std::vector<std::string> shown;
  // The way up is offered even where the directory itself cannot be read.
  if ((fileType & DDL_DIRECTORY) && current != "/") shown.push_back("[..]");
  if (entries) {
    for (DirectoryEntry& entry : *entries) {
      if (IsListed(entry, pattern, fileType)) shown.push_back(Shown(std::move(entry)));
    }
  }
  if (auto* list = dynamic_cast<ListBox*>(GetDlgItem(window, listId))) {
    list->setProperty(kListedTypeProperty, fileType);
    list->FillSilently(shown);
  }
  if (staticId != 0) SetDlgItemText(window, staticId, current);
  return entered && entries.has_value();
}

std::string DlgDirSelect(QWidget* window, int listId) {
  auto* list = dynamic_cast<ListBox*>(GetDlgItem(window, listId));
  if (!list || list->SelectedIndex() < 0) return {};
  QString entry = list->item(list->SelectedIndex())->text();
  bool directories = list->property(kListedTypeProperty).toUInt() & DDL_DIRECTORY;
  // "[src]" becomes "src/" and "[..]" becomes "../", ready for a pattern to be appended. In a list
  // filled without directories, brackets belong to the file's name.
  if (directories && entry.startsWith('[') && entry.endsWith(']')) {
    return entry.mid(1, entry.size() - 2).toStdString() + "/";
  }
  return entry.toStdString();
}
