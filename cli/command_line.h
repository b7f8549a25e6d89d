#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

struct BatchRequest {
  enum class Action { Convert, Play } action;
  std::int32_t sampleRate;
  std::vector<std::string> files;
};

struct HelpRequest {};
struct VersionRequest {};
struct UsageError {
  std::string reason;
};

using CommandLine = std::variant<BatchRequest, HelpRequest, VersionRequest, UsageError>;

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

extern const char* const kUsage;
