#pragma once

#include <string>
#include <string_view>

namespace quavermill {

// How a path's text is taken apart and put together, in one place: a path's directory part keeps
// its last "/", so that the directory and the name joined give the path back, and the empty
// directory is the current one.

// The directory part of a path, up to and with its last "/"; empty for a bare name.
std::string DirectoryOf(std::string_view path);
// The name after the path's last "/"; the whole path where it has none.
std::string_view NameOf(std::string_view path);
// The path of the named entry of a directory.
std::string Join(const std::string& directory, std::string_view name);
// The path without the slashes that end it, "/" kept.
std::string WithoutTrailingSlashes(std::string path);
// A directory's path as the system's calls take it: the empty one is ".".
const char* PathOrDot(const std::string& directory);
// The name under /proc by which an open file is reached from its descriptor alone, whatever the
// permissions of the directories on its path.
std::string DescriptorPath(int fd);

// As many links as the kernel follows in one path before it gives up (ELOOP).
inline constexpr int kMaxLinkHops = 40;

}  // namespace quavermill
