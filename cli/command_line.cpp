#include "command_line.h"

#include <getopt.h>

#include "names/sample_rate_rule.h"
#include "shell_quoting.h"

const char* const kUsage =
    "Usage: quavermill-cli convert [OPTION]... FILE...\n"
    "  or:  quavermill-cli play [OPTION]... FILE...\n"
    "Convert each FILE, taken as raw 8-bit mono samples, into NAME.WAV in its\n"
    "directory, or play each FILE, one after another.\n"
    "\n"
    "  -r, --rate=RATE     samples per second, 1000 to 99999 (default 22000)\n"
    "  -s, --signed        the samples are signed 8-bit: flip each byte's top bit,\n"
    "                      as a WAVE file stores them unsigned\n"
    "  -o, --output=DIR    convert: write each NAME.WAV into DIR instead of beside\n"
    "                      its FILE\n"
    "  -n, --no-clobber    convert: leave an existing NAME.WAV (in any case) as it\n"
    "                      is, and say that the FILE was skipped\n"
    "  -v, --verbose       convert: name each NAME.WAV written, on standard output,\n"
    "                      as 'FILE' -> 'NAME.WAV'\n"
    "  -h, --help          display this help and exit\n"
    "      --version       output version information and exit\n"
    "\n"
    "A FILE whose path holds \".wav\" (in any case) has its 44-byte header replaced,\n"
    "and its samples are taken as they are. Names are found without regard to case.\n"
    "\n"
    "Exit status: 0 if every FILE was done, 1 if one failed, 2 for a usage error.\n"
    "Full documentation: man quavermill-cli\n";

const char* const kVersion = "quavermill-cli (Quavermill Converter) " QUAVERMILL_VERSION
                             "\n"
                             "Copyright (C) 2026 the Quavermill Converter developers\n"
                             "License MIT: <https://opensource.org/license/mit>.\n"
                             "This is free software: you are free to change and redistribute it.\n"
                             "There is NO WARRANTY, to the extent permitted by law.\n";

namespace {

constexpr std::int32_t kDefaultRate = 22000;

const option kOptions[] = {
    {"rate", required_argument, nullptr, 'r'},   {"signed", no_argument, nullptr, 's'},
    {"output", required_argument, nullptr, 'o'}, {"no-clobber", no_argument, nullptr, 'n'},
    {"verbose", no_argument, nullptr, 'v'},      {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},      {nullptr, 0, nullptr, 0},
};

// What getopt found wrong with the argument it stopped at.
UsageError Misuse(int found, const char* argument) {
  std::string given = argument ? argument : "";
  if (found == ':') {
    std::string name = given.starts_with("--") ? given.substr(0, given.find('=')) : given;
    return UsageError{name + " needs a value"};
  }
  if (optopt != 0 && !given.starts_with("--")) {
    return UsageError{"unknown option " +
                      ShellQuoted(std::string("-") + static_cast<char>(optopt))};
  }
  return UsageError{"unknown option " + ShellQuoted(given.substr(0, given.find('=')))};
}

CommandLine ParseBatch(BatchRequest::Action action, std::vector<std::string> arguments) {
  BatchRequest request{action, kDefaultRate, {}};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(arguments.size());
  // getopt keeps its place between calls; 0 starts it afresh.
  optind = 0;
  opterr = 0;
  int found;
  while ((found = getopt_long(argc, argv.data(), ":r:so:nvh", kOptions, nullptr)) != -1) {
    switch (found) {
      case 'r': {
        std::optional<std::int32_t> rate = ParseTypedRate(optarg);
        if (!rate) return UsageError{"invalid rate " + ShellQuoted(optarg) + ": use 1000 - 99999"};
        request.sampleRate = *rate;
        break;
      }
      case 's':
        request.signedSamples = true;
        break;
      case 'o':
        // An empty name is no directory at all, not the root (as the paths would have it).
        if (*optarg == '\0') return UsageError{"--output needs a directory, not an empty name"};
        request.outputDirectory = optarg;
        break;
      case 'n':
        request.noClobber = true;
        break;
      case 'v':
        request.verbose = true;
        break;
      case 'h':
        return HelpRequest{};
      case 'V':
        return VersionRequest{};
      default:
        return Misuse(found, argv[static_cast<std::size_t>(optind - 1)]);
    }
  }
  // getopt has moved the files after the options, in argv, not in the strings behind it.
  for (int i = optind; i < argc; ++i) request.files.emplace_back(argv[static_cast<std::size_t>(i)]);
  if (request.files.empty()) return UsageError{"no FILE given"};
  bool convertOnly = request.outputDirectory || request.noClobber || request.verbose;
  if (action == BatchRequest::Action::Play && convertOnly) {
    return UsageError{"--output, --no-clobber and --verbose are for convert"};
  }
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
  return UsageError{"unknown command " + ShellQuoted(command)};
}
