/*
 * Splits and joins paths purely as text, without asking the file system; both halves of a split
 * are cut at the same index.
 */
#include "path_parts.h"

namespace quavermill {

namespace {

std::size_t NameStart(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace

std::string DirectoryOf(std::string_view path) {
  return std::string(path.substr(0, NameStart(path)));
}

// The result views the caller's text and must not outlive it.
std::string_view NameOf(std::string_view path) { return path.substr(NameStart(path)); }

std::string Join(const std::string& directory, std::string_view name) {
  if (directory.empty() || directory.back() == '/') return directory + std::string(name);
  return directory + '/' + std::string(name);
}

// The size check keeps "/" from becoming empty, while "a//" gives "a".
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.ends_with('/')) path.pop_back();
  return path;
}

// The pointer may lead into the argument, so it holds only while that string lives unchanged.
const char* PathOrDot(const std::string& directory) {
  return directory.empty() ? "." : directory.c_str();
}

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace quavermill
