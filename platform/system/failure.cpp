#include "failure.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/text/path_parts.h"

namespace quavermill {

namespace {

class FindingCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "quavermill"; }
  std::string message(int value) const override {
    switch (static_cast<Finding>(value)) {
      case Finding::FileShrank:
        return "file shrank while being read";
      case Finding::NotRegularFile:
        return "not a regular file";
      case Finding::TooLongForWave:
        return "too long for a WAVE file";
      case Finding::NotPlayableImage:
        return "not an 8-bit mono PCM WAVE image";
      case Finding::RateNotPlayable:
        return "the device cannot play the sample rate";
      case Finding::NoSoundLibrary:
        return "alsa-lib cannot be loaded";
    }
    return "unknown finding " + std::to_string(value);
  }
};

}  // namespace

std::error_code make_error_code(Finding finding) {
  static const FindingCategory category;
  return {static_cast<int>(finding), category};
}

// The GNU strerror_r, which gives a text it keeps or one it wrote into the buffer.
std::string ReasonOf(int error) {
  char buffer[256];
  return ::strerror_r(error, buffer, sizeof buffer);
}

Failure FailureOf(std::string path, int error) {
  return {std::move(path), std::error_code(error, std::generic_category()), ReasonOf(error)};
}

Failure FailureOf(std::string path, Finding finding) {
  std::error_code code = finding;
  return {std::move(path), code, code.message()};
}

Failure UnexplainedFailure(std::string path) { return {std::move(path), {}, {}}; }

Failure UnreachableFailure(const std::string& path) {
  struct stat info;
  // Where the system finds it all the same, it is the program's search that did not.
  int error = ::stat(PathOrDot(path), &info) == 0 ? ENOENT : errno;
  return FailureOf(path, error);
}

}  // namespace quavermill
