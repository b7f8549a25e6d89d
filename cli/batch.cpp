#include "batch.h"

#include <memory>
#include <optional>
#include <vector>

#include "batch_outputs.h"
#include "batch_sources.h"
#include "batch_workers.h"
#include "engine/batch_conversion.h"
#include "engine/conversion_failure.h"
#include "engine/sound_image.h"
#include "failure_report.h"
#include "names/paths.h"
#include "platform/directories/current_directory.h"
#include "platform/directories/directory_snapshot.h"
#include "platform/sound/sound_output.h"
#include "progress_line.h"
#include "resolved_batch.h"
#include "shell_quoting.h"
#include "shown_paths.h"
#include "standard_streams.h"

namespace quavermill {

namespace {

// What became of one file: nothing to say, or a failure or a skip to report.
struct FileReport {
  std::optional<std::string> message;
  bool failed = false;
  std::optional<std::string> written = {};  // the output, as the user reads its path
  bool repeated = false;                    // the FILE names a source already converted
  bool ofTheCommand = false;                // the message stands alone, not after the FILE
};

FileReport Done() { return {}; }
FileReport Failed(std::string message) { return {std::move(message), true}; }

// The file a report is about, as typed and in full, and how the other paths in it read.
struct Subject {
  const std::string& file;
  std::string source = {};
  ShownPaths shown = {"", ""};
};

// The engine's message for the code, with the cause that the system gave.
FileReport EngineFailure(const Subject& subject, const ConversionFailure& failure) {
  return Failed(WithCause(ErrorMessages[failure.code], failure.cause, subject.file, subject.source,
                          subject.shown));
}

// A path the names could not be expanded from fails as the file or directory of that path does
// where it is missing (`code`); the system says why.
FileReport Unreachable(const Subject& subject, const std::string& typed, ConversionError code) {
  return EngineFailure(subject, {code, UnreachableFailure(typed)});
}

FileReport ReportOf(const BatchFileOutcome& outcome, const Subject& subject,
                    const ResolvedBatch& resolved);

// What a convert command knows across its files.
//
// On more than one thread, each file is decided here, on the thread that runs the batch, in the
// order of the files: every rule of the command asks what the files before it did (a source named
// twice, an output written before, --no-clobber, a source never replaced, the guard name), and
// DecideBatchFile asks them as one thread would. What comes before a file's rules and after them
// asks nothing of the other files and runs on the workers: its preparation (the source opened, the
// output's place found), made ahead, and, once decided, its write (its part made, the samples
// copied, put in place, both closed). Where a write that had not ended as a file's preparation
// began could have changed what it found (its source or its output, by a name the resolver would
// take for one written, or a source not found), the writes under way end and are noted first and
// the file is prepared again: AwaitWritesAffecting. The reports come in the order of the files,
// each once the files before it are done.
class ConvertBatch final : public BatchLedger {
 public:
  ConvertBatch(DirectorySnapshot& directories, const ResolvedBatch& resolved, BatchSources sources,
               std::atomic<std::int64_t>* copiedBytes)
      : m_directories(directories),
        m_resolved(resolved),
        m_sources(std::move(sources)),
        m_outputs(directories),
        m_rules{resolved.sampleRate, resolved.encoding, resolved.noClobber, resolved.dryRun,
                copiedBytes} {}

  DirectorySnapshot& Directories() { return m_directories; }
  const ResolvedBatch& Resolved() const { return m_resolved; }
  const BatchRules& Rules() const { return m_rules; }

  bool Repeats(const FileIdentity& source, const std::string& sourcePath,
               const std::string& destination) override {
    return m_outputs.Repeats(source, sourcePath, destination);
  }
  std::optional<std::string> SourceReplacedBy(const FileIdentity& replaced,
                                              const std::string& writtenPath) override {
    std::optional<std::string_view> source =
        m_sources.ReplacedBy(m_directories, replaced, writtenPath);
    if (!source) return std::nullopt;
    return std::string(*source);
  }
  void NoteWritten(const std::string& destination, std::int64_t length) override {
    m_outputs.NoteWritten(destination, length);
  }
  bool Written(const std::string& destination) override { return m_outputs.Written(destination); }
  std::optional<PlannedOutput> Planned(const std::string& path) override {
    return m_outputs.Planned(path);
  }
  bool AwaitWritesAffecting(const std::string& sourcePath,
                            const ConversionResult<PreparedConversion>& prepared) override {
    if (!m_workers) return false;
    if (!m_outputs.UnseenAffects(sourcePath, prepared, m_endedBefore)) return false;
    EndWrites(m_workers->UnderWay());
    return true;
  }

  // The threads to prepare and write on; none where the batch runs on this one alone.
  void WorkOn() {
    m_rules.onThreads = true;
    const std::vector<std::optional<std::string>>& fullPaths = m_resolved.fullPaths;
    m_workers = std::make_unique<BatchWorkers>(
        m_resolved.threads, m_rules, fullPaths.size(),
        [this, &fullPaths](std::size_t index) -> BatchWorkers::Preparation {
          std::optional<std::string> destination = DestinationOf(fullPaths[index]);
          if (!destination) return std::nullopt;
          return PrepareBatchFile(m_directories, *fullPaths[index], *destination, m_rules, *this);
        });
  }
  BatchWorkers* Workers() { return m_workers.get(); }
  // Once every write has ended.
  void EndWorkers() { m_workers.reset(); }
  // Where the file's output goes; nothing where the file, or the output directory, was not found.
  std::optional<std::string> DestinationOf(const std::optional<std::string>& fullPath) const {
    if (!fullPath || m_resolved.OutputDirectoryUnreachable()) return std::nullopt;
    return DestinationFor(*fullPath, m_resolved.fullOutputDirectory);
  }
  // The file's preparation, made ahead; nothing without workers.
  std::optional<BatchWorkers::Preparation> TakePrepared(std::size_t index) {
    if (!m_workers) return std::nullopt;
    BatchWorkers::Prepared prepared = m_workers->Take(index, m_outputs.EndedCount());
    m_endedBefore = prepared.endedBefore;
    return std::move(prepared.preparation);
  }
  void StartWrite(std::size_t index, PreparedConversion conversion, const Subject& subject) {
    m_outputs.NoteUnderWay(conversion);
    m_subjects.emplace(index, subject);
    m_workers->Write(index, std::move(conversion));
  }
  // Waits for `count` writes under way to end (all, if fewer), notes each that has as one thread
  // would have, and keeps its report for its turn.
  void EndWrites(std::size_t count) {
    m_workers->Ended(count, m_ended);
    for (BatchWorkers::Written& written : m_ended) {
      m_outputs.NoteEnded(written.conversion);
      if (std::holds_alternative<OutputWritten>(written.outcome)) {
        NoteBatchFileWritten(written.conversion, *this);
      }
      auto subject = m_subjects.find(written.index);
      m_reports.emplace(written.index, ReportOf(written.outcome, subject->second, m_resolved));
      m_subjects.erase(subject);
    }
  }
  // The reports of writes that have ended, by the file's place in the batch.
  std::unordered_map<std::size_t, FileReport>& EndedReports() { return m_reports; }

 private:
  DirectorySnapshot& m_directories;
  const ResolvedBatch& m_resolved;
  BatchSources m_sources;
  BatchOutputs m_outputs;
  BatchRules m_rules;
  std::unique_ptr<BatchWorkers> m_workers;
  std::uint64_t m_endedBefore = 0;  // of the file being decided, as its preparation began
  std::vector<BatchWorkers::Written> m_ended;
  std::unordered_map<std::size_t, Subject> m_subjects;
  std::unordered_map<std::size_t, FileReport> m_reports;
};

// What the user reads of what became of the file.
FileReport ReportOf(const BatchFileOutcome& outcome, const Subject& subject,
                    const ResolvedBatch& resolved) {
  if (const auto* written = std::get_if<OutputWritten>(&outcome)) {
    if (!resolved.tellsWritten) return Done();
    return {.message = {}, .written = subject.shown.Show(written->entry)};
  }
  // As cp has it, a source named twice is no failure: all that was asked is done.
  if (std::holds_alternative<SourceRepeated>(outcome)) return {.message = {}, .repeated = true};
  if (const auto* exists = std::get_if<OutputExists>(&outcome)) {
    return {"skipped: " + QuotedIfUnprintable(subject.shown.Show(exists->entry)) + " exists",
            false};
  }
  if (const auto* before = std::get_if<OutputWrittenBefore>(&outcome)) {
    return {.message = "will not overwrite just-created " +
                       ShellQuoted(subject.shown.Show(before->entry)) + " with " +
                       ShellQuoted(subject.file),
            .failed = true,
            .ofTheCommand = true};
  }
  if (const auto* replacing = std::get_if<WouldReplaceSource>(&outcome)) {
    return Failed(std::string(ErrorMessages[ceIoError]) + ": writing " +
                  QuotedIfUnprintable(subject.shown.Show(replacing->destination)) +
                  " would replace " + QuotedIfUnprintable(replacing->source) +
                  ", a source of this command");
  }
  return EngineFailure(subject, std::get<ConversionFailure>(outcome));
}

// Nothing where the file is being written on another thread, and reported once it is done.
std::optional<FileReport> Convert(std::size_t index, ConvertBatch& batch) {
  std::optional<BatchWorkers::Preparation> ahead = batch.TakePrepared(index);
  const ResolvedBatch& resolved = batch.Resolved();
  const std::string& file = resolved.files[index];
  const std::optional<std::string>& fullPath = resolved.fullPaths[index];
  if (!fullPath) return Unreachable({file}, file, ceCannotOpen);
  if (resolved.OutputDirectoryUnreachable()) {
    return Unreachable({file, *fullPath}, *resolved.outputDirectory, ceIoError);
  }
  std::string destination = *batch.DestinationOf(fullPath);
  Subject subject{file,
                  *fullPath,
                  {resolved.outputDirectory.value_or(SplitPath(file).directory),
                   resolved.fullOutputDirectory.value_or(SplitPath(*fullPath).directory)}};
  if (!ahead) {
    return ReportOf(
        ConvertBatchFile(batch.Directories(), *fullPath, destination, batch.Rules(), batch),
        subject, resolved);
  }
  BatchFileDecision decided = DecideBatchFile(batch.Directories(), *fullPath, destination,
                                              batch.Rules(), batch, std::move(**ahead));
  auto* conversion = std::get_if<PreparedConversion>(&decided);
  if (!conversion) return ReportOf(std::get<BatchFileOutcome>(decided), subject, resolved);
  batch.StartWrite(index, std::move(*conversion), subject);
  return std::nullopt;
}

ConversionResult<std::optional<SoundImage>> ImageOf(DirectorySnapshot& directories,
                                                    const std::string& path,
                                                    const ResolvedBatch& resolved) {
  if (path == kStandardInput) return ReadStandardInputImage(resolved.sampleRate, resolved.encoding);
  return ReadSoundImage(directories, path, resolved.sampleRate, resolved.encoding);
}

FileReport Play(DirectorySnapshot& directories, const std::string& file,
                const ResolvedBatch& resolved) {
  std::optional<std::string> path =
      file == kStandardInput ? file : FullPathOf(directories, file, CurrentDirectory());
  if (!path) return Unreachable({file}, file, ceCannotOpen);
  ConversionResult<std::optional<SoundImage>> image = ImageOf(directories, *path, resolved);
  if (!image) return EngineFailure({file, *path}, image.Error());
  // Nothing comes back, without an error, for a sound too short to be worth playing.
  if (!*image) return Done();
  if (Outcome played = PlayWaveImage((*image)->data()); !played) {
    return Failed(played.Error().reason);
  }
  return Done();
}

// What became of the file, told as it is told without threads or progress.
void Tell(const std::string& file, const FileReport& outcome, std::ostream& output,
          std::ostream& errors) {
  if (outcome.repeated) {
    errors << "quavermill-cli: warning: source file " << ShellQuoted(file)
           << " specified more than once\n";
  }
  if (outcome.written) {
    output << ShellQuoted(file) << " -> " << ShellQuoted(*outcome.written) << '\n';
  }
  if (outcome.message) {
    errors << "quavermill-cli: ";
    if (!outcome.ofTheCommand) errors << QuotedIfUnprintable(file) << ": ";
    errors << *outcome.message << '\n';
  }
}

// What a batch gathers, a key, an entry and a path for each file, took a twentieth of a batch of
// 100,000 files to free block by block (90 ms, the workers done): the process's end frees it at
// once. It stays reachable, so that a leak checker does not take it for lost.
template <typename Gathered>
void LeaveToProcessEnd(std::unique_ptr<Gathered> gathered) {
  static std::vector<void*>* const left = new std::vector<void*>;
  left->push_back(gathered.release());
}

// Files decided but not yet written, per thread that writes: enough that a thread never waits for
// the next, few enough that the sources held open stay well within the descriptors a process has.
constexpr std::size_t kUnderWayPerThread = 4;

}  // namespace

int RunBatch(const BatchRequest& request, std::ostream& output, std::ostream& errors) {
  // A single file needs no directory watched for the next, and ends sooner without.
  DirectorySnapshot directories(
      {.watch = request.files.size() >= 2, .sweepEachDirectoryOnce = true});
  ResolvedBatch resolved = ResolveBatch(directories, request);
  std::optional<ProgressLine> progress;
  if (resolved.progress) progress.emplace(errors, resolved.files.size());
  BatchSources sources;
  if (resolved.converting) {
    sources.Add(directories, resolved.files, resolved.fullPaths, resolved.threads);
  }
  auto batch = std::make_unique<ConvertBatch>(directories, resolved, std::move(sources),
                                              progress ? &progress->Bytes() : nullptr);
  bool threaded = resolved.threads > 1;
  if (threaded) batch->WorkOn();
  std::unordered_map<std::size_t, FileReport>& ended = batch->EndedReports();
  int status = 0;
  auto tellOne = [&](const std::string& file, const FileReport& report) {
    if (report.failed) status = 1;
    if (!progress) {
      Tell(file, report, output, errors);
      return;
    }
    progress->FileDone();
    // A file with nothing to tell leaves the line to its next tick: a batch of many small files
    // is not slowed by drawing it for each.
    if (!report.repeated && !report.written && !report.message) return;
    // The line is drawn on the terminal that standard output may share: what is told there must
    // be out before the line comes back.
    progress->Around([&] {
      Tell(file, report, output, errors);
      output.flush();
    });
  };
  std::size_t told = 0;
  auto tellEnded = [&] {
    for (auto next = ended.find(told); next != ended.end(); next = ended.find(++told)) {
      tellOne(resolved.files[told], next->second);
      ended.erase(next);
    }
  };
  for (std::size_t i = 0; i < resolved.files.size(); ++i) {
    if (threaded && batch->Workers()->UnderWay() >= kUnderWayPerThread * resolved.threads) {
      batch->EndWrites(kUnderWayPerThread * resolved.threads / 2);
    }
    std::optional<FileReport> outcome =
        resolved.converting ? Convert(i, *batch) : Play(directories, resolved.files[i], resolved);
    if (outcome) ended.emplace(i, std::move(*outcome));
    tellEnded();
  }
  if (threaded) {
    batch->EndWrites(batch->Workers()->UnderWay());
    tellEnded();
    batch->EndWorkers();
  }
  LeaveToProcessEnd(std::move(batch));
  LeaveToProcessEnd(std::make_unique<ResolvedBatch>(std::move(resolved)));
  return status;
}

}  // namespace quavermill
