#include "paths.h"

#include <climits>
#include <vector>

#include "platform/directory_reading.h"
#include "text_conversion.h"

namespace {

constexpr std::size_t kMaxPathLength = PATH_MAX - 1;

// Nothing when a component is longer than any name can be.
std::optional<std::vector<std::string_view>> FoldedComponents(std::string_view path) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = std::min(path.find('/', start), path.size());
    std::string_view component = path.substr(start, end - start);
    if (component.size() > NAME_MAX) return std::nullopt;
    if (component == "..") {
      if (!components.empty()) components.pop_back();
    } else if (!component.empty() && component != ".") {
      components.push_back(component);
    }
    start = end + 1;
  }
  return components;
}

}  // namespace

std::optional<std::string> ExpandPath(std::string_view typed) {
  std::string full(typed);
  if (!typed.starts_with('/')) {
    std::optional<std::string> current = CurrentDirectory();
    if (!current) return std::nullopt;
    full = *current + "/" + full;
  }
  std::optional<std::vector<std::string_view>> components = FoldedComponents(full);
  if (!components) return std::nullopt;
  std::string result;
  for (std::string_view component : *components) {
    result += '/';
    result += component;
  }
  if (components->empty() || typed.empty() || typed.ends_with('/')) result += '/';
  if (result.size() > kMaxPathLength) return std::nullopt;
  return result;
}

PathParts SplitPath(std::string_view fullPath) {
  std::size_t nameStart = fullPath.rfind('/') + 1;
  std::string_view file = fullPath.substr(nameStart);
  std::size_t dot = file.rfind('.');
  if (dot == 0 || dot == std::string_view::npos) dot = file.size();
  return {std::string(fullPath.substr(0, nameStart)), std::string(file.substr(0, dot)),
          std::string(file.substr(dot))};
}

std::optional<ConversionPaths> PathsForConversion(
    std::string_view typed, const std::optional<std::string>& outputDirectory) {
  std::optional<std::string> full = ExpandPath(typed);
  if (!full) return std::nullopt;
  PathParts parts = SplitPath(*full);
  if (outputDirectory) {
    std::optional<std::string> directory = ExpandPath(*outputDirectory + "/");
    if (!directory) return std::nullopt;
    parts.directory = *directory;
  }
  return ConversionPaths{*full, parts.directory + AnsiUpper(parts.name) + ".WAV"};
}
