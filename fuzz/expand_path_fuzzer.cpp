// ExpandPath gives, whatever it is given, either nothing or an absolute, folded path within the
// host's limits; where no ".." could lead it through a link's target, every component is one that
// was typed. It runs in a tree of its own, the same on every machine: names in two cases, a
// directory, links to a directory, to its parent, to nowhere and round in a loop.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "names/paths.h"

using namespace quavermill;

namespace {

std::filesystem::path g_tree;

void RemoveTree() {
  std::error_code ignored;
  std::filesystem::remove_all(g_tree, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "expand-path-fuzzer-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) __builtin_trap();
  g_tree = pattern;
  std::atexit(RemoveTree);
  const fs::path& tree = g_tree;
  fs::create_directories(tree / "Sounds" / "kit");
  std::ofstream(tree / "Sounds" / "bell.raw") << "x";
  std::ofstream(tree / "BELL.RAW") << "x";
  fs::create_directory_symlink("Sounds/kit", tree / "kit-link");
  fs::create_directory_symlink("..", tree / "Sounds" / "up");
  fs::create_symlink("nowhere", tree / "dangling");
  fs::create_symlink("loop-b", tree / "loop-a");
  fs::create_symlink("loop-a", tree / "loop-b");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string typed(reinterpret_cast<const char*>(data), size);
  // A snapshot of its own for each input, so that no input depends on those before it. A relative
  // name is taken in the tree, without changing the process's directory, where libFuzzer finds
  // the corpus it was given.
  DirectorySnapshot directories({.watch = false});
  std::optional<std::string> current;
  if (!typed.starts_with('/')) current = (g_tree / "Sounds").string();
  std::optional<std::string> expanded = ExpandPathFrom(directories, typed, current);
  if (!expanded) return 0;
  if (expanded->empty() || expanded->front() != '/' || expanded->size() > 4095) __builtin_trap();
  std::size_t start = 1;
  while (start < expanded->size()) {
    std::size_t end = std::min(expanded->find('/', start), expanded->size());
    std::string component = expanded->substr(start, end - start);
    if (component.empty() || component == "." || component == ".." || component.size() > 255) {
      __builtin_trap();
    }
    // Never cut: each component stands whole in the typed text. A ".." after a link goes on from
    // the link's target, whose components were never typed.
    bool asTyped = typed.starts_with('/') && typed.find("..") == std::string::npos;
    if (asTyped && typed.find(component) == std::string::npos) __builtin_trap();
    start = end + 1;
  }
  return 0;
}
