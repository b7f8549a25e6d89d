#pragma once

#include <optional>
#include <string>

namespace quavermill {

class DirectorySnapshot;

// Some file systems match names without regard to case themselves (FAT, exFAT, CIFS, ext4 with
// casefold): there every spelling of a name opens its one entry. Through FUSE, or CIFS mounted
// with noserverino, each spelling may also report an inode number of its own, so that (device,
// inode) cannot tell that two spellings are one file. Such a file is known by its real path in
// upper case instead.

// The real path of the existing entry, links resolved, in upper case, where its directory folds
// case; nothing where it does not (or no entry has told yet), and (device, inode) tell its files
// apart. The directory is read through the snapshot, which keeps its answer for the owner's life.
std::optional<std::string> FoldedPathOf(DirectorySnapshot& snapshot, const std::string& path);

}  // namespace quavermill
