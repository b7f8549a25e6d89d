#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quavermill {

namespace model {

enum class Kind { File, Directory, Link, Other };

// One entry as lstat sees it: everything a command must leave alone unless the entry is one of its
// outputs.
struct Node {
  Kind kind = Kind::File;
  std::string content;  // a file's bytes or a link's target
  mode_t mode = 0;      // the permission bits
  uid_t uid = 0;
  gid_t gid = 0;
  // Which entries are one file (hard links, and what a source is by identity). Not compared: a
  // file written afresh gets an inode nobody can predict.
  std::uint64_t identity = 0;

  bool operator==(const Node& other) const {
    return kind == other.kind && content == other.content && mode == other.mode &&
           uid == other.uid && gid == other.gid;
  }
};

// Every entry under a root by its path relative to the root ("store/sub/bell.raw"); the root itself
// is "" and is not an entry.
using Tree = std::map<std::string, Node>;

Tree Snapshot(const std::filesystem::path& root);

std::string ParentOf(const std::string& path);
std::string NameOf(const std::string& path);
std::string Join(const std::string& directory, const std::string& name);
// The names between the slashes of a path, "." and ".." among them, empty ones left out.
std::vector<std::string> Components(const std::string& path);
// The names in a directory of the tree, in byte order.
std::vector<std::string> ChildrenOf(const Tree& tree, const std::string& directory);
bool IsDirectory(const Tree& tree, const std::string& path);

// One line per entry, for a failure's report.
std::string Describe(const Tree& tree);
// One line per entry that differs; empty when the trees agree.
std::string Differences(const Tree& expected, const Tree& actual);
// The paths whose entries differ, appear or vanish between two trees.
std::vector<std::string> ChangedPaths(const Tree& before, const Tree& after);

}  // namespace model

}  // namespace quavermill
