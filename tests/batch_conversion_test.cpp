#include "engine/batch_conversion.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/conversion_error.h"
#include "platform/directories/directory_snapshot.h"
#include "test_support.h"

namespace quavermill {

namespace fs = std::filesystem;

namespace {

// A command's knowledge, given outright, with what the conversion told it.
class GivenLedger final : public BatchLedger {
 public:
  // The answers given below, set by a case before the conversion; the defaults describe a command
  // that has met nothing yet.
  bool repeats = false;
  std::optional<std::string> replacedSource;
  bool writtenBefore = false;
  std::vector<std::string> noted;
  std::int64_t notedLength = 0;

  bool Repeats(const FileIdentity&, const std::string&, const std::string&) override {
    return repeats;
  }
  std::optional<std::string> SourceReplacedBy(const FileIdentity&, const std::string&) override {
    return replacedSource;
  }
  // Keeps the names in order and with repeats, so a test sees how often it was told; of the
  // lengths, the last one stays.
  void NoteWritten(const std::string& destination, std::int64_t length) override {
    noted.push_back(destination);
    notedLength = length;
  }
  bool Written(const std::string&) override { return writtenBefore; }
  std::optional<PlannedOutput> Planned(const std::string&) override { return std::nullopt; }
};

struct BatchCase {
  const char* name;
  bool outputStands;  // an earlier BELL.WAV is there
  BatchRules rules;
  // A plain function that sets up the ledger, which lets the whole table be constant data.
  void (*tell)(GivenLedger&);
  std::size_t outcome;  // the index of the expected alternative of BatchFileOutcome
  bool outputWritten;   // BELL.WAV holds the converted sound afterwards
  bool notedAsWritten;  // the ledger was told of the output, written or one a dry run would write
};

// The four sets differ only in the last two flags, the first for no-clobber and the second for a
// dry run.
constexpr BatchRules kReal{22000, SampleEncoding::Unsigned, false, false};
constexpr BatchRules kNoClobber{22000, SampleEncoding::Unsigned, true, false};
constexpr BatchRules kDryRun{22000, SampleEncoding::Unsigned, false, true};
constexpr BatchRules kDryNoClobber{22000, SampleEncoding::Unsigned, true, true};

void TellNothing(GivenLedger&) {}
void TellRepeated(GivenLedger& ledger) { ledger.repeats = true; }
void TellSource(GivenLedger& ledger) { ledger.replacedSource = "drum.raw"; }
void TellWrittenBefore(GivenLedger& ledger) { ledger.writtenBefore = true; }
void TellRepeatedAndWrittenBefore(GivenLedger& ledger) {
  ledger.repeats = true;
  ledger.writtenBefore = true;
}

// The outcome's alternatives, in BatchFileOutcome's order.
constexpr std::size_t kWritten = 0, kRepeated = 1, kExists = 2, kReplacesSource = 3,
                      kWrittenBefore = 4;

// The rows also settle which rule wins when several apply. A repeat comes before an output already
// written, and under no-clobber such an output counts as existing. In the dry no-clobber row no
// file is on disk, so the ledger alone makes the output exist.
const BatchCase kBatchCases[] = {
    {"writes and notes", false, kReal, &TellNothing, kWritten, true, true},
    {"replaces an earlier output", true, kReal, &TellNothing, kWritten, true, true},
    {"a repeat does nothing", false, kReal, &TellRepeated, kRepeated, false, false},
    {"no-clobber keeps what stands", true, kNoClobber, &TellNothing, kExists, false, false},
    {"never replaces a source", true, kReal, &TellSource, kReplacesSource, false, false},
    {"a source is safe in a dry run too", true, kDryRun, &TellSource, kReplacesSource, false,
     false},
    {"a dry run notes and writes nothing", false, kDryRun, &TellNothing, kWritten, false, true},
    {"a dry run's earlier output stands for no-clobber", false, kDryNoClobber, &TellWrittenBefore,
     kExists, false, false},
    {"never writes an output of the command twice", true, kReal, &TellWrittenBefore, kWrittenBefore,
     false, false},
    {"nor would a dry run", false, kDryRun, &TellWrittenBefore, kWrittenBefore, false, false},
    {"no-clobber skips an output of the command", true, kNoClobber, &TellWrittenBefore, kExists,
     false, false},
    {"a repeat is told before an output written", false, kReal, &TellRepeatedAndWrittenBefore,
     kRepeated, false, false},
};

class BatchConversionTest : public testing::TestWithParam<BatchCase> {
 protected:
  // Runs after every row, so no outcome in the table may leave a code behind.
  void TearDown() override { EXPECT_EQ(GetConversionError(), ceSuccess); }

  TempDir dir;
  DirectorySnapshot directories;
};

TEST_P(BatchConversionTest, TheCommandsRulesComeBeforeTheWrite) {
  const BatchCase& c = GetParam();
  std::vector<std::byte> samples = PatternBytes(100);
  // 7 bytes against the 144 of a converted file, so the old and new content cannot be confused.
  std::vector<std::byte> earlier = PatternBytes(7, 3);
  WriteFile(dir / "bell.raw", samples);
  if (c.outputStands) WriteFile(dir / "BELL.WAV", earlier);
  GivenLedger ledger;
  c.tell(ledger);
  std::string output = (dir / "BELL.WAV").string();

  BatchFileOutcome outcome =
      ConvertBatchFile(directories, (dir / "bell.raw").string(), output, c.rules, ledger);

  // Stops here on a wrong alternative; otherwise the checks below, each of which runs just for its
  // own alternative, would be skipped in silence.
  ASSERT_EQ(outcome.index(), c.outcome);
  if (const auto* written = std::get_if<OutputWritten>(&outcome)) {
    EXPECT_EQ(written->entry, output);
  }
  if (const auto* exists = std::get_if<OutputExists>(&outcome)) {
    EXPECT_EQ(exists->entry, output);
  }
  if (const auto* before = std::get_if<OutputWrittenBefore>(&outcome)) {
    EXPECT_EQ(before->entry, output);
  }
  if (const auto* replacing = std::get_if<WouldReplaceSource>(&outcome)) {
    EXPECT_EQ(replacing->destination, output);
    EXPECT_EQ(replacing->source, "drum.raw");
  }
  if (c.outputWritten) {
    EXPECT_EQ(ReadFile(dir / "BELL.WAV"), Concat(ExpectedHeader(100, 22000), samples));
  } else if (c.outputStands) {
    // A refused or dry conversion must leave the earlier file as it was, byte for byte.
    EXPECT_EQ(ReadFile(dir / "BELL.WAV"), earlier);
  } else {
    EXPECT_FALSE(fs::exists(dir / "BELL.WAV"));
  }
  // By its name and by the file it is, which are one here.
  std::vector<std::string> noted;
  if (c.notedAsWritten) noted = {output, output};
  EXPECT_EQ(ledger.noted, noted);
  // 144 is the 44-byte header plus 100 samples of one byte. A dry run reports the same length
  // although it writes no file.
  EXPECT_EQ(ledger.notedLength, c.notedAsWritten ? 144 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchConversionTest, testing::ValuesIn(kBatchCases),
                         [](const testing::TestParamInfo<BatchCase>& row) {
                           // GoogleTest takes only letters, digits and underscores in these names,
                           // so "nor would a dry run" becomes "nor_would_a_dry_run". Two rows must
                           // not become equal this way, as the names have to be unique.
                           std::string name = row.param.name;
                           for (char& ch : name) {
                             // The cast matters because isalnum is undefined for a negative char.
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// The failure comes back whole, with the code the window would have shown, and the code the window
// reads is left alone.
TEST(BatchConversionFailureTest, AFailureComesBackWithItsCauseAndSetsNoCode) {
  DirectorySnapshot directories;
  TempDir dir;
  GivenLedger ledger;
  // gone.raw is never created, so opening the source is what fails.
  BatchFileOutcome outcome = ConvertBatchFile(directories, (dir / "gone.raw").string(),
                                              (dir / "GONE.WAV").string(), kReal, ledger);
  const auto* failure = std::get_if<ConversionFailure>(&outcome);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code, ceCannotOpen);
  EXPECT_EQ(failure->cause.path, (dir / "gone.raw").string());
  EXPECT_EQ(GetConversionError(), ceSuccess);
}

}  // namespace

}  // namespace quavermill
