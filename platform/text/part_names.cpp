#include "part_names.h"

#include <unistd.h>

#include <charconv>

namespace quavermill {

namespace {

constexpr std::string_view kPrefix = ".quavermill-";
constexpr std::string_view kSuffix = ".part";

}  // namespace

std::optional<pid_t> WriterOfPart(std::string_view name) {
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return std::nullopt;
  std::string_view numbers = name.substr(kPrefix.size());
  numbers.remove_suffix(kSuffix.size());
  pid_t pid = 0;
  unsigned serial = 0;
  const char* end = numbers.data() + numbers.size();
  auto [afterPid, pidError] = std::from_chars(numbers.data(), end, pid);
  if (pidError != std::errc() || pid <= 0 || afterPid == end || *afterPid != '-') {
    return std::nullopt;
  }
  auto [afterSerial, serialError] = std::from_chars(afterPid + 1, end, serial);
  if (serialError != std::errc() || afterSerial != end) return std::nullopt;
  return pid;
}

// The leading dot keeps the part out of directory listings; the name does not grow with the
// destination's, which may already be as long as a name can be.
std::string PartPath(const std::string& directory, unsigned serial) {
  return directory + std::string(kPrefix) + std::to_string(::getpid()) + "-" +
         std::to_string(serial) + std::string(kSuffix);
}

bool IsOwnPart(std::string_view name) {
  std::optional<pid_t> writer = WriterOfPart(name);
  return writer && *writer == ::getpid();
}

}  // namespace quavermill
