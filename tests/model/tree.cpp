/*
 * Snapshot reads a directory on disk into a Tree through NodeAt, and the other functions work on
 * that map or on path strings alone. ChangedPaths does the comparing, with Node's own equality,
 * and Differences puts its paths into words through DescribeNode. The lookups rely on keys having
 * no leading slash and on "" standing for the root, the form in which Snapshot stores paths and
 * Join builds them.
 */
#include "model/tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <stdexcept>

#include "test_support.h"

namespace quavermill {

namespace model {

namespace {

// Uses lstat, so a link is recorded as itself even when its target is missing. A failure throws
// instead of leaving a half-filled node in the tree.
Node NodeAt(const std::filesystem::path& path) {
  struct stat facts {};
  if (::lstat(path.c_str(), &facts) != 0) throw std::runtime_error("cannot lstat " + path.string());
  Node node;
  node.mode = facts.st_mode & 07777;
  node.uid = facts.st_uid;
  node.gid = facts.st_gid;
  node.identity = facts.st_ino;
  if (S_ISREG(facts.st_mode)) {
    node.kind = Kind::File;
    if (::access(path.c_str(), R_OK) != 0) throw std::runtime_error("cannot read " + path.string());
    node.content = ReadText(path);
  } else if (S_ISDIR(facts.st_mode)) {
    node.kind = Kind::Directory;
  } else if (S_ISLNK(facts.st_mode)) {
    node.kind = Kind::Link;
    node.content = std::filesystem::read_symlink(path).string();
  } else {
    node.kind = Kind::Other;
  }
  return node;
}

// A short fingerprint of a file's bytes, so that a report shows which contents are alike.
std::string Fingerprint(const std::string& bytes) {
  // This is 32-bit FNV-1a, so an empty file shows as #811c9dc5. The cast to unsigned char keeps
  // bytes above 127 from being sign-extended into the upper bits.
  std::uint32_t hash = 2166136261u;
  for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  char text[16];
  std::snprintf(text, sizeof text, "#%08x", hash);
  return text;
}

std::string DescribeNode(const Node& node) {
  std::ostringstream line;
  // Indexed by the value of Kind, so the order must stay that of the enum.
  static const char* const kKinds[] = {"file", "dir", "link", "other"};
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(node.mode));
  line << kKinds[static_cast<int>(node.kind)] << ' ' << mode << ' ' << node.uid << ':' << node.gid;
  if (node.kind == Kind::File) {
    line << ' ' << node.content.size() << " bytes " << Fingerprint(node.content);
  }
  if (node.kind == Kind::Link) line << " -> " << node.content;
  return line.str();
}

}  // namespace

Tree Snapshot(const std::filesystem::path& root) {
  Tree tree;
  // The iterator does not follow links to directories by default, so a link is one entry and a
  // loop of links cannot trap the walk.
  for (auto it = std::filesystem::recursive_directory_iterator(root);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    tree[it->path().lexically_relative(root).string()] = NodeAt(it->path());
  }
  return tree;
}

std::string ParentOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string& directory, const std::string& name) {
  return directory.empty() ? name : directory + "/" + name;
}

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Running up to and including the size handles the last part without a special case: "a//b/"
  // gives "a" and "b", since a part is kept only when its slash lies beyond its start.
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

std::vector<std::string> ChildrenOf(const Tree& tree, const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& [path, node] : tree) {
    // Comparing whole parents leaves out deeper entries: for "store", "store/bell.raw" counts and
    // "store/sub/bell.raw" does not.
    if (ParentOf(path) == directory) names.push_back(NameOf(path));
  }
  return names;
}

bool IsDirectory(const Tree& tree, const std::string& path) {
  // The root has no entry to look up. A link to a directory is not a directory here.
  if (path.empty()) return true;
  auto it = tree.find(path);
  return it != tree.end() && it->second.kind == Kind::Directory;
}

std::string Describe(const Tree& tree) {
  std::ostringstream text;
  for (const auto& [path, node] : tree) text << "  " << path << "  " << DescribeNode(node) << '\n';
  return text.str();
}

std::string Differences(const Tree& expected, const Tree& actual) {
  std::ostringstream text;
  for (const std::string& path : ChangedPaths(expected, actual)) {
    auto wanted = expected.find(path), found = actual.find(path);
    text << "  " << path << ": expected "
         << (wanted == expected.end() ? "no entry" : DescribeNode(wanted->second)) << ", found "
         << (found == actual.end() ? "no entry" : DescribeNode(found->second)) << '\n';
  }
  return text.str();
}

std::vector<std::string> ChangedPaths(const Tree& before, const Tree& after) {
  std::set<std::string> paths;
  for (const auto& [path, node] : before) {
    auto it = after.find(path);
    if (it == after.end() || !(it->second == node)) paths.insert(path);
  }
  // Paths in both trees were compared above, so only new ones are added. The set puts both groups
  // into one byte order.
  for (const auto& [path, node] : after) {
    if (!before.count(path)) paths.insert(path);
  }
  return {paths.begin(), paths.end()};
}

}  // namespace model

}  // namespace quavermill
