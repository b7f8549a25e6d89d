// A model check of `quavermill-cli convert`: random batches over small generated trees, each run
// first as a dry run that must change nothing and say what the real run then says, and each that
// it can decide checked against an independent account of what the command may change, in the
// temporary directory, on a tmpfs and on a FAT mount where the machine has them, every other
// command on one thread and the rest on the machine's cores. Set QUAVERMILL_MODEL_SEED to repeat a
// run (each failure prints the seed of its round) and QUAVERMILL_MODEL_ROUNDS to run more or fewer
// rounds; FAT, through FUSE, runs fewer unless told.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/cli_process.h"
#include "model/convert_oracle.h"
#include "model/tree.h"
#include "model/tree_generator.h"
#include "model/tree_volume.h"
#include "test_support.h"

namespace quavermill {

namespace model {

void PrintTo(Place place, std::ostream* os) { *os << PlaceName(place); }

}  // namespace model

namespace fs = std::filesystem;
using model::BatchGenerator;
using model::ChangedPaths;
using model::CliOutcome;
using model::ConvertCommand;
using model::Describe;
using model::Differences;
using model::ExpectedLine;
using model::FileSystem;
using model::Place;
using model::PlaceName;
using model::PredictConvert;
using model::Prediction;
using model::RunCli;
using model::Runner;
using model::Snapshot;
using model::Tree;
using model::TreeDirectory;
using model::TreeVolume;
using model::Unsure;

namespace {

constexpr std::uint64_t kDefaultRounds = 100;
constexpr std::uint64_t kDefaultRoundsOnFat = 50;
constexpr int kCommandsPerRound = 3;
constexpr int kUndecidedCommandsPerRound = 50;
constexpr int kFailuresShownInFull = 3;

std::optional<std::uint64_t> NumberFromEnvironment(const char* name) {
  const char* text = std::getenv(name);
  if (!text || !*text) return {};
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text, text + std::char_traits<char>::length(text), value);
  if (error != std::errc() || *end) {
    throw std::invalid_argument(std::string(name) + " is no number");
  }
  return value;
}

// Each round's seed is made from the one before (a splitmix64 step), so that a failing round can be
// run again alone from its own seed.
std::uint64_t NextSeed(std::uint64_t seed) {
  std::uint64_t z = seed + 0x9e3779b97f4a7c15u;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

std::string ShellWords(const std::vector<std::string>& words) {
  std::string line = "quavermill-cli";
  for (const std::string& word : words) {
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += " " + quoted + "'";
  }
  return line;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Begun(const ExpectedLine& line) {
  if (line.ofTheCommand) return "quavermill-cli: " + line.message;
  return "quavermill-cli: " + line.file + ": " + line.message;
}

std::string Expected(const ExpectedLine& line) {
  std::string tail = line.caused ? ": ..." : line.exact ? "" : "...";
  return Begun(line) + tail + line.ending;
}

bool Matches(const std::string& actual, const ExpectedLine& line) {
  std::string wanted = Begun(line);
  if (line.caused) return actual.starts_with(wanted + ": ") && actual.size() > wanted.size() + 2;
  if (line.exact) return actual == wanted;
  return actual.starts_with(wanted) && actual.ends_with(line.ending) &&
         actual.size() > wanted.size() + line.ending.size();
}

// The command with one option more, before its files.
std::vector<std::string> With(const std::vector<std::string>& words, const char* option) {
  std::vector<std::string> more = words;
  more.insert(more.begin() + 1, option);
  return more;
}

// The exit status and the lines on standard error against the model's.
void CheckReport(const CliOutcome& outcome, const Prediction& prediction, const char* run,
                 std::ostream& faults) {
  if (!outcome.ended) faults << "the " << run << " did not end and was killed\n";
  if (outcome.status != prediction.status) {
    faults << "the " << run << "'s exit status " << outcome.status << ", expected "
           << prediction.status << '\n';
  }
  std::vector<std::string> lines = Lines(outcome.err);
  bool linesMatch = lines.size() == prediction.lines.size();
  for (std::size_t i = 0; linesMatch && i < lines.size(); ++i) {
    linesMatch = Matches(lines[i], prediction.lines[i]);
  }
  if (!linesMatch) {
    faults << "the " << run << "'s standard error:\n"
           << outcome.err << "expected on standard error:\n";
    for (const ExpectedLine& line : prediction.lines) faults << Expected(line) << '\n';
  }
}

// Runs one command, first as a dry run, and holds both to the model where it can say: the dry run
// changes nothing and says what the real run then does, line for line and in its exit status,
// whether the model can say what that is or not; the real run changes what the model says.
// Nothing when they kept to it, else a full account.
std::optional<std::string> RunAndCheck(const fs::path& root, const std::vector<std::string>& words,
                                       const Runner& runner, const Tree& before,
                                       const std::optional<Prediction>& prediction,
                                       const fs::path& logs) {
  std::ostringstream faults;
  CliOutcome dry = RunCli(QUAVERMILL_CLI, root, With(words, "--dry-run"), runner.umask, logs);
  if (prediction) CheckReport(dry, *prediction, "dry run", faults);
  if (std::string differences = Differences(before, Snapshot(root)); !differences.empty()) {
    faults << "the dry run changed the tree:\n" << differences;
  }
  CliOutcome real = RunCli(QUAVERMILL_CLI, root, With(words, "-v"), runner.umask, logs);
  if (prediction) CheckReport(real, *prediction, "real run", faults);
  if (!dry.ended || !real.ended) faults << "a run did not end and was killed\n";
  if (real.out != dry.out || real.err != dry.err || real.status != dry.status) {
    faults << "the dry run said (exit status " << dry.status << "):\n"
           << dry.out << dry.err << "the real run said (exit status " << real.status << "):\n"
           << real.out << real.err;
  }
  Tree after = Snapshot(root);
  std::string differences = prediction ? Differences(prediction->after, after) : "";
  if (!differences.empty()) faults << "the tree differs from the model:\n" << differences;
  if (faults.str().empty()) return {};
  char mask[8];
  std::snprintf(mask, sizeof mask, "%03o", static_cast<unsigned>(runner.umask));
  return "command (umask " + std::string(mask) + ", in " + root.string() + "):\n  " +
         ShellWords(words) + "\ntree before:\n" + Describe(before) + faults.str();
}

// Counts what the files of a command came to, so that a run shows what it has exercised.
void Tally(const Tree& before, const Prediction& prediction, std::map<std::string, int>& outcomes) {
  for (const std::string& path : ChangedPaths(before, prediction.after)) {
    ++outcomes[before.count(path) ? "an output replaced" : "an output created"];
  }
  for (const ExpectedLine& line : prediction.lines) {
    if (line.ofTheCommand && line.ending.empty()) {
      ++outcomes["converted once: a source named twice"];
    } else if (line.ofTheCommand) {
      ++outcomes["refused: an output of the same command"];
    } else if (line.message.empty()) {
      ++outcomes["kept: a source of the same command"];
    } else {
      ++outcomes[line.exact ? line.message : "skipped: --no-clobber"];
    }
  }
}

Runner ThisRunner(mode_t umask) { return Runner{::geteuid(), ::getegid(), umask, RunningAsRoot()}; }

// The file systems to run on, each skipped where the machine has none for this user.
class ConvertModelTest : public testing::TestWithParam<Place> {
 protected:
  void SetUp() override {
    if (!m_volume.Unavailable().empty()) GTEST_SKIP() << m_volume.Unavailable();
  }

  TreeVolume m_volume{GetParam()};
};

std::string TestNameOf(const testing::TestParamInfo<Place>& info) { return PlaceName(info.param); }

TEST_P(ConvertModelTest, RandomBatchesChangeNothingButTheirOutputs) {
  const FileSystem& fileSystem = m_volume.facts();
  std::uint64_t seed =
      NumberFromEnvironment("QUAVERMILL_MODEL_SEED")
          .value_or((std::uint64_t{std::random_device{}()} << 32) | std::random_device{}());
  std::uint64_t rounds =
      NumberFromEnvironment("QUAVERMILL_MODEL_ROUNDS")
          .value_or(GetParam() == Place::Fat ? kDefaultRoundsOnFat : kDefaultRounds);
  std::string filter = " --gtest_filter='*RandomBatches*/" + PlaceName(GetParam()) + "'";
  std::cout << "convert model check in " << m_volume.path().string()
            << ": QUAVERMILL_MODEL_SEED=" << seed << " QUAVERMILL_MODEL_ROUNDS=" << rounds << filter
            << std::endl;
  std::map<std::string, int> avoided, outcomes;
  int commands = 0, failures = 0;
  std::uint64_t roundSeed = seed;
  for (std::uint64_t round = 0; round < rounds; ++round, roundSeed = NextSeed(roundSeed)) {
    TreeDirectory tree(m_volume.path());
    TempDir logs;
    BatchGenerator generator(roundSeed, tree.path(), RunningAsRoot(), fileSystem);
    generator.MakeTree();
    // A command that the model cannot decide is run all the same, its dry run held to its real
    // run alone, and another is sought that the model can decide.
    int command = 0, undecided = 0;
    for (int decided = 0; decided < kCommandsPerRound;) {
      Tree before = Snapshot(tree.path());
      Runner runner = ThisRunner(generator.MakeUmask());
      ConvertCommand chosen = generator.MakeCommand(before);
      auto verdict = PredictConvert(before, tree.path().string(), chosen, runner, fileSystem);
      std::optional<Prediction> prediction;
      if (auto* sure = std::get_if<Prediction>(&verdict)) {
        prediction = *sure;
        ++decided;
        Tally(before, *prediction, outcomes);
      } else {
        ++avoided[std::get<Unsure>(verdict).reason];
        if (++undecided > kUndecidedCommandsPerRound) break;
      }
      ++commands;
      ++command;
      std::vector<std::string> words = generator.SpellArguments(chosen);
      // Every other command on one thread, the rest on the machine's cores: both are held to the
      // one model.
      if (command % 2 == 0) words = With(words, "--jobs=1");
      std::optional<std::string> fault =
          RunAndCheck(tree.path(), words, runner, before, prediction, logs.path());
      if (!fault) continue;
      std::string repeat = "QUAVERMILL_MODEL_SEED=" + std::to_string(roundSeed) +
                           " QUAVERMILL_MODEL_ROUNDS=1" + filter + " repeats round " +
                           std::to_string(round) + ", command " + std::to_string(command);
      if (++failures <= kFailuresShownInFull) {
        ADD_FAILURE() << repeat << "\n" << *fault;
      } else {
        ADD_FAILURE() << repeat;
      }
      break;  // the tree no longer is what the model holds
    }
  }
  std::cout << "ran " << commands << " commands in " << rounds << " rounds; " << failures
            << " failed\nwhat the files of the commands came to:\n";
  for (const auto& [outcome, count] : outcomes) {
    std::cout << "  " << count << "  " << outcome << '\n';
  }
  std::cout << "commands whose dry run was held to the real run alone, as the model cannot say:\n";
  for (const auto& [reason, count] : avoided) std::cout << "  " << count << "  " << reason << '\n';
}

INSTANTIATE_TEST_SUITE_P(FileSystems, ConvertModelTest,
                         testing::Values(Place::TempDirectory, Place::Tmpfs, Place::Fat),
                         TestNameOf);

// A small tree, written one entry a line: "dir/" a directory, "name -> target" a link,
// "name = other" a hard link, "name SIZE [MODE]" a file of SIZE bytes.
void MakeTree(const fs::path& root, const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) {
    std::istringstream words(entry);
    std::string path, sign, value;
    words >> path >> sign >> value;
    if (path.ends_with('/')) {
      fs::create_directory(root / path);
    } else if (sign == "->") {
      fs::create_symlink(value, root / path);
    } else if (sign == "=") {
      fs::create_hard_link(root / value, root / path);
    } else {
      WriteFile(root / path, PatternBytes(std::stoul(sign), static_cast<unsigned>(path.size())));
      if (!value.empty())
        ::chmod((root / path).c_str(), static_cast<mode_t>(std::stoul(value, nullptr, 8)));
    }
  }
}

struct KnownBatch {
  const char* name;
  std::vector<std::string> tree;
  ConvertCommand command;
  std::vector<std::string> changed;  // the only entries that may appear or change
  int status;
};

// The trees of links, hard links and modes are for file systems that keep them.
bool NeedsUnixEntries(const KnownBatch& batch) {
  return std::any_of(batch.tree.begin(), batch.tree.end(), [](const std::string& entry) {
    std::istringstream words(entry);
    std::string path, sign, mode;
    words >> path >> sign >> mode;
    return sign == "->" || sign == "=" || !mode.empty();
  });
}

struct PlacedBatch {
  KnownBatch batch;
  Place place;
};

void PrintTo(const PlacedBatch& placed, std::ostream* os) {
  *os << placed.batch.name << " on " << PlaceName(placed.place);
}

class KnownBatchTest : public testing::TestWithParam<PlacedBatch> {};

// Batches whose outcome is known by heart, held both to that and to the model.
TEST_P(KnownBatchTest, ChangesOnlyItsOutputs) {
  const KnownBatch& batch = GetParam().batch;
  TreeVolume volume(GetParam().place);
  if (!volume.Unavailable().empty()) GTEST_SKIP() << volume.Unavailable();
  TreeDirectory root(volume.path());
  TempDir logs;
  MakeTree(root.path(), batch.tree);
  Tree before = Snapshot(root.path());
  Runner runner = ThisRunner(022);
  auto verdict =
      PredictConvert(before, root.path().string(), batch.command, runner, volume.facts());
  ASSERT_TRUE(std::holds_alternative<Prediction>(verdict)) << std::get<Unsure>(verdict).reason;
  const Prediction& prediction = std::get<Prediction>(verdict);
  EXPECT_EQ(ChangedPaths(before, prediction.after), batch.changed) << "the model itself";
  EXPECT_EQ(prediction.status, batch.status) << "the model itself";

  std::vector<std::string> words = {"convert", "-r", std::to_string(batch.command.rate)};
  if (batch.command.noClobber) words.push_back("-n");
  if (batch.command.outputDirectory) words.push_back("--output=" + *batch.command.outputDirectory);
  words.push_back("--");
  words.insert(words.end(), batch.command.files.begin(), batch.command.files.end());
  std::optional<std::string> fault =
      RunAndCheck(root.path(), words, runner, before, prediction, logs.path());
  EXPECT_FALSE(fault) << *fault;
  EXPECT_EQ(ChangedPaths(before, Snapshot(root.path())), batch.changed);
}

const std::vector<std::string> kLinkedStore = {
    "store/",          "store/sub/", "work/", "work/link -> ../store/sub", "store/bell.raw 100",
    "work/bell.raw 60"};

const std::vector<KnownBatch> kKnownBatches = {
    KnownBatch{"GuardNamesThatMeetReplaceNeitherSource",
               {"take1.wav 100", "take2.wav 120"},
               {.files = {"take1.wav", "take2.wav"}},
               {},
               1},
    KnownBatch{"ASourceNamedAsAnotherOutputIsKept",
               {"bell.raw 100", "BELL.WAV 120"},
               {.files = {"bell.raw", "BELL.WAV"}},
               {"BEL1.WAV"},
               1},
    KnownBatch{"AMissingFileIsMissingThoughItsOutputWouldBeASource",
               {"bell.wav 50"},
               {.files = {"bell.raw", "bell.wav"}},
               {"BEL1.WAV"},
               1},
    KnownBatch{"OneFileStillReplacesItsGuardName",
               {"take1.wav 100", "TAKE2.WAV 7"},
               {.files = {"take1.wav"}},
               {"TAKE2.WAV"},
               0},
    KnownBatch{"DotDotAfterALinkReadsBesideTheTarget",
               kLinkedStore,
               {.files = {"work/link/../bell.raw"}},
               {"store/BELL.WAV"},
               0},
    KnownBatch{"DotDotAfterALinkIntoAnOutputDirectory",
               kLinkedStore,
               {.files = {"work/LINK/../Bell.raw"}, .outputDirectory = "work"},
               {"work/BELL.WAV"},
               0},
    KnownBatch{"AReplacedOutputKeepsItsModeAndItsOtherLinkItsBytes",
               {"bell.raw 100", "BELL.WAV 9 0640", "keep.dat = BELL.WAV"},
               {.files = {"bell.raw"}},
               {"BELL.WAV"},
               0},
    KnownBatch{"NoClobberLeavesAnOutputInAnyCase",
               {"bell.raw 100", "bell.wav 9", "gong.raw 5"},
               {.files = {"bell.raw", "gong.raw"}, .noClobber = true},
               {"GONG.WAV"},
               0}};

std::vector<PlacedBatch> EveryPlaceThatHolds(const std::vector<KnownBatch>& batches) {
  std::vector<PlacedBatch> placed;
  for (const KnownBatch& batch : batches) {
    for (Place place : {Place::TempDirectory, Place::Tmpfs, Place::Fat}) {
      if (place != Place::Fat || !NeedsUnixEntries(batch)) placed.push_back({batch, place});
    }
  }
  return placed;
}

INSTANTIATE_TEST_SUITE_P(Batches, KnownBatchTest,
                         testing::ValuesIn(EveryPlaceThatHolds(kKnownBatches)),
                         [](const testing::TestParamInfo<PlacedBatch>& test) {
                           return std::string(test.param.batch.name) + "_" +
                                  PlaceName(test.param.place);
                         });

}  // namespace

}  // namespace quavermill
