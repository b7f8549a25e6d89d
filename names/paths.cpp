#include "paths.h"

#include <climits>
#include <vector>

#include "platform/directory_reading.h"
#include "text_conversion.h"

namespace {

constexpr std::size_t kMaxPathLength = PATH_MAX - 1;

std::vector<std::string_view> FoldedComponents(std::string_view path) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = std::min(path.find('/', start), path.size());
    std::string_view component = path.substr(start, end - start);
    if (component == "..") {
      if (!components.empty()) components.pop_back();
    } else if (!component.empty() && component != ".") {
      components.push_back(component.substr(0, NAME_MAX));
    }
    start = end + 1;
  }
  return components;
}

}  // namespace

std::string ExpandPath(std::string_view typed) {
  std::string full =
      typed.starts_with('/') ? std::string(typed) : CurrentDirectory() + "/" + std::string(typed);
  std::vector<std::string_view> components = FoldedComponents(full);
  std::string result;
  for (std::string_view component : components) {
    result += '/';
    result += component;
  }
  if (components.empty() || typed.empty() || typed.ends_with('/')) result += '/';
  result.resize(std::min(result.size(), kMaxPathLength));
  return AnsiUpper(std::move(result));
}

PathParts SplitPath(std::string_view fullPath) {
  std::size_t nameStart = fullPath.rfind('/') + 1;
  std::string_view file = fullPath.substr(nameStart);
  std::size_t dot = file.rfind('.');
  if (dot == 0 || dot == std::string_view::npos) dot = file.size();
  return {std::string(fullPath.substr(0, std::min(nameStart, kMaxPathLength))),
          std::string(file.substr(0, std::min<std::size_t>(dot, NAME_MAX))),
          std::string(file.substr(dot, NAME_MAX))};
}

ConversionPaths PathsForConversion(std::string_view typed) {
  PathParts parts = SplitPath(ExpandPath(typed));
  std::string stem = parts.directory + parts.name;
  return {stem + parts.extension, stem + ".WAV"};
}
