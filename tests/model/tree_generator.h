#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "model/convert_oracle.h"
#include "model/tree.h"

namespace quavermill {

namespace model {

// Makes a small tree of the names that trip converters up (names alike in all but case, several
// dots, WAVE sources, guard names that meet, links to directories, read-only and foreign-owned
// files, hard links, a FIFO) and random convert commands over it, all from one seed. It makes only
// what the file system can hold: on FAT no links, FIFOs, modes or owners, and no name FAT refuses.
class BatchGenerator {
 public:
  BatchGenerator(std::uint64_t seed, std::filesystem::path root, bool asRoot,
                 const FileSystem& fileSystem);

  void MakeTree();
  ConvertCommand MakeCommand(const Tree& tree);
  // The command's arguments in one of the spellings the tool accepts.
  std::vector<std::string> SpellArguments(const ConvertCommand& command);
  mode_t MakeUmask();

 private:
  bool Chance(double probability);
  std::size_t Below(std::size_t count);
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[Below(items.size())];
  }
  std::string Bytes(std::size_t count);
  std::string VaryCase(const std::string& name);

  void AddDirectories();
  void AddLinkedStore();
  void AddLinks();
  void AddFiles();
  void AddDirectory(const std::string& path);
  void AddFile(const std::string& path);
  void AddLink(const std::string& path, const std::string& target);
  void SetModesAndOwners();
  // The entry, not what a link leads to, owned by a random user and group other than ours.
  void GiveAway(const std::string& path);
  std::string FreeName(const std::string& directory, const std::vector<std::string>& pool);

  std::string RandomFile(const Tree& tree);
  std::string RandomOutputDirectory(const Tree& tree);
  // A link to a directory, "..", and a file beside the link's target: what `cat` reads there.
  std::optional<std::string> ThroughALinkAndBack(const Tree& tree);
  // Steps from the tree's root through directories, links, "." and "..", as typed text, leaving
  // `here` at the directory the steps reach.
  std::string Walk(const Tree& tree, std::size_t steps, std::string& here);
  std::string Spelled(const std::string& path);

  std::mt19937_64 m_random;
  std::filesystem::path m_root;
  bool m_asRoot;
  FileSystem m_fileSystem;
  std::vector<std::string> m_fileNames;
  std::vector<std::string> m_directories;
  std::vector<std::string> m_files;
};

}  // namespace model

}  // namespace quavermill
