/*
 * Turns the typed arguments into a batch request, a help or version request, or a usage error with
 * its reason. The first argument picks the command, and getopt_long reads the rest into a request
 * that starts from the defaults. A bad value ends the parse at once, while rules that join several
 * options wait until all are read, so that their order does not matter. Since getopt keeps its
 * state in globals, only one parse may run at a time.
 */
#include "command_line.h"

#include <getopt.h>
#include <sched.h>

#include <algorithm>
#include <charconv>
#include <string_view>

#include "names/sample_rate_rule.h"
#include "shell_quoting.h"

namespace quavermill {

namespace {

constexpr std::int32_t kDefaultRate = 22000;

// The rates that may be typed, as the help and the error of a rate out of range write them.
std::string RateRange(std::string_view between) {
  return std::to_string(kMinimumTypedRate)
      .append(between)
      .append(std::to_string(kMaximumTypedRate));
}

}  // namespace

// The rate range and the default rate come from the constants, but the 1 to 64 of --jobs is
// written out, here and in the error of ParseBatch, and has to change along with kMaxJobs.
std::string Usage() {
  return "Usage: quavermill-cli convert [OPTION]... FILE...\n"
         "  or:  quavermill-cli play [OPTION]... FILE...\n"
         "Convert each FILE, taken as raw 8-bit mono samples, into NAME.WAV in its\n"
         "directory, or play each FILE, one after another.\n"
         "\n"
         "  -r, --rate=RATE     samples per second, " +
         RateRange(" to ") + " (default " + std::to_string(kDefaultRate) + ")\n" +
         "  -s, --signed        the samples are signed 8-bit: flip each byte's top bit,\n"
         "                      as a WAVE file stores them unsigned\n"
         "  -o, --output=DIR    convert: write each NAME.WAV into DIR instead of beside\n"
         "                      its FILE\n"
         "  -n, --no-clobber    convert: leave an existing NAME.WAV (in any case) as it\n"
         "                      is, and say that the FILE was skipped\n"
         "  -v, --verbose       convert: name each NAME.WAV written, on standard output,\n"
         "                      as 'FILE' -> 'NAME.WAV'\n"
         "      --dry-run       convert: print what would be done, as --verbose does,\n"
         "                      report what would be skipped or fail, and write nothing\n"
         "  -c, --stdout        convert: write the one FILE's WAVE file to standard\n"
         "                      output, which must not be a terminal\n"
         "  -j, --jobs=N        convert: write N files at a time, 1 to 64 (default:\n"
         "                      three for every four processors it may run on); the\n"
         "                      messages stay in the order of the FILEs\n"
         "      --progress      convert: show the files done, the bytes written and their\n"
         "                      rate on one line of standard error, cleared at the end\n"
         "  -h, --help          display this help and exit\n"
         "      --version       output version information and exit\n"
         "\n"
         "A FILE whose path holds \".wav\" (in any case) has its 44-byte header replaced,\n"
         "and its samples are taken as they are. Names are found without regard to case.\n"
         "FILE - is standard input: convert writes its WAVE file to standard output, and\n"
         "a stream that begins as a WAVE file (RIFF, then WAVE at byte 8) has its header\n"
         "replaced.\n"
         "\n"
         "Exit status: 0 if every FILE was done, 1 if one failed, 2 for a usage error,\n"
         "130 when stopped by Ctrl+C.\n"
         "Full documentation: man quavermill-cli\n";
}

// QUAVERMILL_VERSION has to be a string literal, since it is joined to the literals on either side
// at compile time.
const char* const kVersion = "quavermill-cli (Quavermill Converter) " QUAVERMILL_VERSION
                             "\n"
                             "Copyright (C) 2026 the Quavermill Converter developers\n"
                             "License MIT: <https://opensource.org/license/mit>.\n"
                             "This is free software: you are free to change and redistribute it.\n"
                             "There is NO WARRANTY, to the extent permitted by law.\n";

namespace {

// Each long option gives the letter that the switch in ParseBatch handles. V, D and P are not in
// the short option string there, so these options have long names only. The row of nulls ends the
// table for getopt_long and for the loop in LongOptionsNamed.
const option kOptions[] = {
    {"rate", required_argument, nullptr, 'r'},   {"signed", no_argument, nullptr, 's'},
    {"output", required_argument, nullptr, 'o'}, {"no-clobber", no_argument, nullptr, 'n'},
    {"verbose", no_argument, nullptr, 'v'},      {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},      {"dry-run", no_argument, nullptr, 'D'},
    {"stdout", no_argument, nullptr, 'c'},       {"jobs", required_argument, nullptr, 'j'},
    {"progress", no_argument, nullptr, 'P'},     {nullptr, 0, nullptr, 0},
};

// Three threads for every four processors that the program may run on (taskset, cgroups), rounded
// up: the deciding thread and the kernel's writing out need processors too, and a writer preempted
// while it holds the directory stalls all the others. 100,000 files on 15 processors took 2.4 s on
// 15 threads, 2.0 s on 12 (docs/performance.md).
unsigned DefaultJobs() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // One job is the fallback where the mask cannot be read, as can happen when the kernel's mask is
  // larger than cpu_set_t.
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
  auto processors = static_cast<unsigned>(CPU_COUNT(&allowed));
  // The division rounds the quarter down and so the result up: 15 processors give 15 - 3 = 12, 2
  // give 2, and 100 give 75, which is cut to 64.
  return std::clamp(processors - processors / 4, 1u, kMaxJobs);
}

std::optional<unsigned> ParseJobs(std::string_view typed) {
  unsigned jobs = 0;
  auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), jobs);
  // from_chars may stop early without an error, so the end is compared too: "8x" reads as 8 but
  // ends before the x. An empty text, a sign, a leading space or a number too large for unsigned
  // comes back as an error.
  if (error != std::errc() || end != typed.data() + typed.size()) return std::nullopt;
  if (jobs < 1 || jobs > kMaxJobs) return std::nullopt;
  return jobs;
}

// The long options that the name typed stands for, as getopt_long takes them: the one spelled so,
// else every one that it begins.
std::vector<std::string_view> LongOptionsNamed(std::string_view typed) {
  std::vector<std::string_view> found;
  for (const option* each = kOptions; each->name; ++each) {
    std::string_view name = each->name;
    if (name == typed) return {name};
    // "ver" finds both verbose and version, "verb" only verbose.
    if (name.starts_with(typed)) found.push_back(name);
  }
  return found;
}

// The option as GNU's tools name it, quoted. Built piece by piece: GCC 12 at -O3 takes "--" + a
// temporary string for an overlapping copy.
std::string LongOption(std::string_view name) {
  return ShellQuoted(std::string("--").append(name));
}

// What getopt found wrong with the argument it stopped at, in the words of GNU's own tools.
UsageError Misuse(int found, const std::string& given) {
  if (!given.starts_with("--")) {
    std::string letter = ShellQuoted(std::string(1, static_cast<char>(optopt)));
    if (found == ':') return UsageError{"option requires an argument -- " + letter};
    return UsageError{"invalid option -- " + letter};
  }
  // Cuts out the name between the dashes and the "=": in "--rate=5" the "=" is at 6, so 4
  // characters are taken from 2 on. Without a "=", find gives npos, and npos - 2 is still longer
  // than any argument, so substr takes all that is left.
  std::vector<std::string_view> named = LongOptionsNamed(given.substr(2, given.find('=') - 2));
  if (named.size() > 1) {
    std::string possibilities;
    for (std::string_view name : named) possibilities.append(" ").append(LongOption(name));
    return UsageError{"option " + ShellQuoted(given) +
                      " is ambiguous; possibilities:" + possibilities};
  }
  if (named.empty()) return UsageError{"unrecognized option " + ShellQuoted(given)};
  std::string option = LongOption(named.front());
  if (found == ':') return UsageError{"option " + option + " requires an argument"};
  return UsageError{"option " + option + " doesn't allow an argument"};
}

// Standard output holds one WAVE file and nothing beside it.
CommandLine ToStandardOutput(BatchRequest request, bool convertOnly) {
  // A FILE named "-" turns standard output on by itself, and is then held to the same rules as
  // --stdout: a single FILE, and none of the convert-only options. With neither, the request
  // passes through unchanged.
  bool fromStandardInput =
      std::find(request.files.begin(), request.files.end(), "-") != request.files.end();
  if (!request.toStandardOutput && !fromStandardInput) return request;
  request.toStandardOutput = true;
  if (request.files.size() != 1)
    return UsageError{"standard output takes the WAVE file of one FILE"};
  if (convertOnly) {
    return UsageError{
        "--output, --no-clobber, --verbose and --dry-run write no WAVE data to "
        "standard output"};
  }
  return request;
}

CommandLine ParseBatch(BatchRequest::Action action, std::vector<std::string> arguments) {
  // The sample rate and the number of jobs start at their defaults, and an option given twice
  // simply overwrites its earlier value.
  BatchRequest request{action, kDefaultRate, {}};
  request.jobs = DefaultJobs();
  // request.jobs holds a number whether or not one was typed, so this is what lets play refuse a
  // typed --jobs.
  bool jobsGiven = false;
  std::vector<char*> argv;
  // getopt_long wants writable, null-ended strings, hence the copy of the arguments taken by
  // value. argv points into them, so they must not be added to or moved while it is in use. The
  // first is the command word, which stands where getopt expects the program's name and is
  // skipped.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(arguments.size());
  // getopt keeps its place between calls; 0 starts it afresh.
  optind = 0;
  // Silences getopt's own messages, as Misuse words them instead.
  opterr = 0;
  int found;
  // The leading colon makes getopt return ':' for a missing argument, which Misuse tells apart
  // from the '?' of its other errors.
  while ((found = getopt_long(argc, argv.data(), ":r:so:nvhcj:", kOptions, nullptr)) != -1) {
    switch (found) {
      case 'r': {
        std::optional<std::int32_t> rate = ParseTypedRate(optarg);
        if (!rate) {
          return UsageError{"invalid rate " + ShellQuoted(optarg) + ": use " + RateRange(" - ")};
        }
        request.sampleRate = *rate;
        break;
      }
      case 's':
        request.signedSamples = true;
        break;
      case 'o':
        // An empty name is no directory at all, not the root (as the paths would have it).
        if (*optarg == '\0') return UsageError{"--output needs a directory, not an empty name"};
        // Copied into the request, as optarg points into the arguments, which end with this
        // function.
        request.outputDirectory = optarg;
        break;
      case 'n':
        request.noClobber = true;
        break;
      case 'v':
        request.verbose = true;
        break;
      // Help and version return at once: what follows them is not looked at, but a mistake before
      // them is reported first.
      case 'h':
        return HelpRequest{};
      case 'V':
        return VersionRequest{};
      case 'D':
        request.dryRun = true;
        break;
      case 'c':
        request.toStandardOutput = true;
        break;
      case 'j': {
        std::optional<unsigned> jobs = ParseJobs(optarg);
        if (!jobs)
          return UsageError{"invalid number of jobs " + ShellQuoted(optarg) + ": use 1 - 64"};
        request.jobs = *jobs;
        jobsGiven = true;
        break;
      }
      case 'P':
        request.progress = true;
        break;
      default:
        return Misuse(found, argv[static_cast<std::size_t>(optind - 1)]);
    }
  }
  // getopt has moved the files after the options, in argv, not in the strings behind it.
  for (int i = optind; i < argc; ++i) request.files.emplace_back(argv[static_cast<std::size_t>(i)]);
  // Checked only after the loop, so that --help and --version need no FILE.
  if (request.files.empty()) return UsageError{"no FILE given"};
  // play refuses these four, and so does convert when its WAVE file goes to standard output.
  // --jobs and --progress are not among them: play refuses those separately, and convert takes
  // them in either case.
  bool convertOnly =
      request.outputDirectory || request.noClobber || request.verbose || request.dryRun;
  if (action == BatchRequest::Action::Play && convertOnly) {
    return UsageError{"--output, --no-clobber, --verbose and --dry-run are for convert"};
  }
  if (action == BatchRequest::Action::Play) {
    if (request.toStandardOutput) return UsageError{"--stdout is for convert"};
    if (jobsGiven) return UsageError{"--jobs is for convert"};
    if (request.progress) return UsageError{"--progress is for convert"};
    return request;
  }
  return ToStandardOutput(std::move(request), convertOnly);
}

}  // namespace

// The arguments come without the program's name, so the command is the first of them. The whole
// list goes on to ParseBatch, where the command fills the place that getopt skips. Help and
// version are also answered here, when typed in place of a command.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return UsageError{"no command given"};
  const std::string& command = arguments[0];
  if (command == "--help" || command == "-h") return HelpRequest{};
  if (command == "--version") return VersionRequest{};
  if (command == "convert") return ParseBatch(BatchRequest::Action::Convert, arguments);
  if (command == "play") return ParseBatch(BatchRequest::Action::Play, arguments);
  return UsageError{"unknown command " + ShellQuoted(command)};
}

}  // namespace quavermill
