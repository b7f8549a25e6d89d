#include "command_line.h"

#include "names/sample_rate_rule.h"

const char* const kUsage =
    "usage: quavermill-cli convert [--rate RATE] FILE...\n"
    "       quavermill-cli play    [--rate RATE] FILE...\n"
    "       quavermill-cli --help | --version\n"
    "\n"
    "convert  writes each FILE, taken as 8-bit mono samples, as NAME.WAV in its directory\n"
    "play     plays each FILE, one after another\n"
    "RATE     samples per second, 1000 to 99999 (default 22000); a FILE whose path holds\n"
    "         \".wav\" has its 44-byte header replaced\n";

namespace {

constexpr std::int32_t kDefaultRate = 22000;

CommandLine ParseBatch(BatchRequest::Action action, const std::vector<std::string>& arguments) {
  BatchRequest request{action, kDefaultRate, {}};
  bool optionsEnded = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || !argument.starts_with("-") || argument == "-") {
      request.files.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--rate" || argument.starts_with("--rate=")) {
      std::string text;
      if (argument != "--rate") {
        text = argument.substr(7);
      } else if (++i < arguments.size()) {
        text = arguments[i];
      } else {
        return UsageError{"--rate needs a value"};
      }
      std::optional<std::int32_t> rate = ParseTypedRate(text);
      if (!rate) return UsageError{"invalid rate '" + text + "': use 1000 - 99999"};
      request.sampleRate = *rate;
    } else {
      return UsageError{"unknown option '" + argument + "'"};
    }
  }
  if (request.files.empty()) return UsageError{"no FILE given"};
  return request;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return UsageError{"no command given"};
  const std::string& command = arguments[0];
  if (command == "--help" || command == "-h") return HelpRequest{};
  if (command == "--version") return VersionRequest{};
  if (command == "convert") return ParseBatch(BatchRequest::Action::Convert, arguments);
  if (command == "play") return ParseBatch(BatchRequest::Action::Play, arguments);
  return UsageError{"unknown command '" + command + "'"};
}
