#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "model/convert_oracle.h"
#include "test_support.h"

namespace quavermill {

namespace model {

// The kinds of file system the model's trees are made on: whatever holds the temporary directory,
// a tmpfs, and FAT, which folds case and keeps no links, modes or owners.
enum class Place { TempDirectory, Tmpfs, Fat };

std::string PlaceName(Place place);

// Somewhere to make the model's trees on one kind of file system, for the life of the object: the
// temporary directory, a tmpfs of its own as root (else /dev/shm where that is one), or a FAT
// image made by mkfs.vfat and mounted through FUSE by fusefat.
class TreeVolume {
 public:
  explicit TreeVolume(Place place);
  ~TreeVolume();
  TreeVolume(const TreeVolume&) = delete;
  TreeVolume& operator=(const TreeVolume&) = delete;

  // Empty where trees can be made here; otherwise why the machine offers no such place.
  const std::string& Unavailable() const { return m_unavailable; }
  const std::filesystem::path& path() const { return m_path; }
  const FileSystem& facts() const { return m_facts; }

 private:
  void MountTmpfs();
  void MountFat();

  TempDir m_work;  // the mount points and the image
  std::filesystem::path m_path;
  FileSystem m_facts;
  std::string m_unavailable;
  std::filesystem::path m_mounted;  // a tmpfs of its own
  std::optional<FatMount> m_fat;
};

// A fresh directory under `parent` for one tree, removed with everything in it afterwards.
class TreeDirectory {
 public:
  explicit TreeDirectory(const std::filesystem::path& parent);
  ~TreeDirectory();
  TreeDirectory(const TreeDirectory&) = delete;
  TreeDirectory& operator=(const TreeDirectory&) = delete;

  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

}  // namespace model

}  // namespace quavermill
