#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quavermill {

struct BatchRequest {
  enum class Action { Convert, Play } action;
  std::int32_t sampleRate;
  std::vector<std::string> files;
  bool signedSamples = false;                       // --signed
  std::optional<std::string> outputDirectory = {};  // --output DIR
  bool noClobber = false;                           // --no-clobber
  bool verbose = false;                             // --verbose
  bool dryRun = false;                              // --dry-run
  bool toStandardOutput = false;                    // --stdout, or convert's FILE "-"
  bool progress = false;                            // --progress
  unsigned jobs = 1;                                // --jobs, else the cores it may run on
};

// The most threads a batch writes on.
inline constexpr unsigned kMaxJobs = 64;

struct HelpRequest {};
struct VersionRequest {};
struct UsageError {
  std::string reason;
};

using CommandLine = std::variant<BatchRequest, HelpRequest, VersionRequest, UsageError>;

// The GNU conventions: "--rate=8000", "--rate 8000", "-r 8000", bundled short options, options
// anywhere among the files, and "--" before names that begin with "-".
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// Made when asked for, not at every start.
std::string Usage();
extern const char* const kVersion;

}  // namespace quavermill
