#include "batch.h"

#include <optional>
#include <vector>

#include "batch_outputs.h"
#include "batch_sources.h"
#include "engine/conversion_error.h"
#include "engine/sound_file_conversion.h"
#include "engine/sound_image.h"
#include "failure_report.h"
#include "names/paths.h"
#include "platform/directories/current_directory.h"
#include "platform/directories/directory_snapshot.h"
#include "platform/files/failure_cause.h"
#include "platform/sound/sound_output.h"
#include "shell_quoting.h"
#include "shown_paths.h"

namespace quavermill {

namespace {

// What became of one file: nothing to say, or a failure or a skip to report.
struct Outcome {
  std::optional<std::string> message;
  bool failed = false;
  std::optional<std::string> written = {};  // the output, as the user reads its path
  bool repeated = false;                    // the FILE names a source already converted
};

Outcome Done() { return {}; }
Outcome Failure(std::string message) { return {std::move(message), true}; }
// As cp has it, a source named twice is no failure: all that was asked is done.
Outcome Repeated() { return {.message = {}, .repeated = true}; }

// The file a report is about, as typed and in full, and how the other paths in it read.
struct Subject {
  const std::string& file;
  std::string source = {};
  ShownPaths shown = {"", ""};
};

// The engine's message for its current code, with the cause that the system gave.
Outcome EngineFailure(const Subject& subject) {
  return Failure(WithCause(TakeConversionMessage(), LastFailureCause(), subject.file,
                           subject.source, subject.shown));
}

// A name that no file can have fails as a file that cannot be opened.
Outcome CannotOpen(const Subject& subject) {
  SetConversionError(ceCannotOpen);
  return EngineFailure(subject);
}

Outcome EngineOutcome(const Subject& subject) {
  if (GetConversionError() == ceSuccess) return Done();
  return EngineFailure(subject);
}

SampleEncoding EncodingOf(const BatchRequest& request) {
  return request.signedSamples ? SampleEncoding::Signed : SampleEncoding::Unsigned;
}

// The output would take the place of a file that the command reads, before or after.
Outcome ReplacesASource(const std::string& destination, std::string_view source) {
  SetConversionError(ceIoError);
  return Failure(std::string(TakeConversionMessage()) + ": writing " +
                 QuotedIfUnprintable(destination) + " would replace " +
                 QuotedIfUnprintable(source) + ", a source of this command");
}

// An empty FILE names no file, as the system has it, where an empty path names the current
// directory.
std::optional<std::string> FullPathOf(const std::string& file,
                                      const std::optional<std::string>& current) {
  if (file.empty()) return std::nullopt;
  return ExpandPathFrom(TransitionalSnapshot(), file, current);
}

// Each file's full path is found once, for its source identity and for its conversion, against
// the current directory found once.
std::vector<std::optional<std::string>> FullPathsOf(const BatchRequest& request,
                                                    const std::optional<std::string>& current) {
  std::vector<std::optional<std::string>> paths;
  paths.reserve(request.files.size());
  for (const std::string& file : request.files) paths.push_back(FullPathOf(file, current));
  return paths;
}

BatchSources SourcesOf(const BatchRequest& request,
                       const std::vector<std::optional<std::string>>& fullPaths) {
  BatchSources sources;
  for (std::size_t i = 0; i < fullPaths.size(); ++i) {
    if (fullPaths[i]) sources.Add(request.files[i], *fullPaths[i]);
  }
  return sources;
}

// A path the names could not be expanded from: the system says why.
Outcome Unreachable(const Subject& subject, const std::string& typed) {
  NoteUnreachable(typed);
  return CannotOpen(subject);
}

// The output directory as a full path; nothing where it cannot be expanded, and then each file
// fails as it would alone.
std::optional<std::string> OutputDirectoryOf(const BatchRequest& request,
                                             const std::optional<std::string>& current) {
  if (!request.outputDirectory) return std::nullopt;
  return ExpandPathFrom(TransitionalSnapshot(), *request.outputDirectory + "/", current);
}

// What a convert command knows across its files.
struct ConvertBatch {
  const BatchRequest& request;
  std::optional<std::string> outputDirectory;
  BatchSources sources;
  BatchOutputs outputs = {};
};

// Decided as a real run decides, up to the write, which a dry run only rehearses; the outputs it
// would have made are then there for the files after it.
bool WriteOrRehearse(PreparedConversion& conversion, ConvertBatch& batch) {
  if (!batch.request.dryRun) return CompleteConversion(conversion, batch.request.sampleRate);
  if (!RehearseConversion(conversion)) return false;
  batch.outputs.NoteWritten(conversion.destination);
  return true;
}

// The batch's own rules, then the write: a FILE named twice, --no-clobber, and a source never
// replaced.
Outcome ConvertPrepared(PreparedConversion& conversion, const Subject& subject,
                        ConvertBatch& batch) {
  const BatchRequest& request = batch.request;
  const std::optional<DestinationPlace>& place = conversion.place;
  if (place && batch.outputs.Repeats(conversion.sound.file.Identity(), subject.source,
                                     conversion.destination)) {
    return Repeated();
  }
  bool exists =
      place && (place->exists || (request.dryRun && batch.outputs.Written(conversion.destination)));
  if (request.noClobber && exists) {
    return {"skipped: " + QuotedIfUnprintable(subject.shown.Show(place->entry)) + " exists", false};
  }
  conversion.replaceNothing = request.noClobber;
  std::optional<std::string_view> source = place ? batch.sources.ReplacedBy(*place) : std::nullopt;
  if (source) return ReplacesASource(subject.shown.Show(conversion.destination), *source);
  WriteOrRehearse(conversion, batch);
  Outcome outcome = EngineOutcome(subject);
  if (!outcome.failed && (request.verbose || request.dryRun)) {
    // As cp -v names what it wrote: the entry the output now has.
    outcome.written = subject.shown.Show(place->entry);
  }
  return outcome;
}

Outcome Convert(const std::string& file, const std::optional<std::string>& fullPath,
                ConvertBatch& batch) {
  const BatchRequest& request = batch.request;
  const std::optional<std::string>& outputDirectory = batch.outputDirectory;
  ClearFailureCause();
  if (!fullPath) return Unreachable({file}, file);
  if (request.outputDirectory && !outputDirectory) {
    return Unreachable({file, *fullPath}, *request.outputDirectory);
  }
  std::string destination = DestinationFor(*fullPath, outputDirectory);
  Subject subject{file,
                  *fullPath,
                  {request.outputDirectory.value_or(SplitPath(file).directory),
                   outputDirectory.value_or(SplitPath(*fullPath).directory)}};
  std::optional<PreparedConversion> conversion =
      PrepareConversion(*fullPath, destination, EncodingOf(request));
  if (!conversion) return EngineOutcome(subject);
  return ConvertPrepared(*conversion, subject, batch);
}

Outcome Play(const std::string& file, const BatchRequest& request) {
  std::optional<std::string> path = FullPathOf(file, CurrentDirectory());
  if (!path) return Unreachable({file}, file);
  std::optional<SoundImage> image = LoadSoundImage(*path, request.sampleRate, EncodingOf(request));
  if (Outcome failure = EngineOutcome({file, *path}); failure.failed) return failure;
  // Nothing comes back, without an error, for a sound too short to be worth playing.
  if (!image) return Done();
  if (std::optional<std::string> failure = PlayWaveImage(image->data())) return Failure(*failure);
  return Done();
}

}  // namespace

int RunBatch(const BatchRequest& request, std::ostream& output, std::ostream& errors) {
  bool converting = request.action == BatchRequest::Action::Convert;
  // A single file needs no directory watched for the next.
  // Known before the first file is written, so that a source later in the batch is as safe as one
  // already converted.
  std::vector<std::optional<std::string>> fullPaths;
  std::optional<std::string> current = converting ? CurrentDirectory() : std::nullopt;
  if (converting) fullPaths = FullPathsOf(request, current);
  ConvertBatch batch{request, converting ? OutputDirectoryOf(request, current) : std::nullopt,
                     converting ? SourcesOf(request, fullPaths) : BatchSources()};
  int status = 0;
  for (std::size_t i = 0; i < request.files.size(); ++i) {
    const std::string& file = request.files[i];
    Outcome outcome = converting ? Convert(file, fullPaths[i], batch) : Play(file, request);
    if (outcome.failed) status = 1;
    if (outcome.repeated) {
      errors << "quavermill-cli: warning: source file " << ShellQuoted(file)
             << " specified more than once\n";
    }
    if (outcome.written) {
      output << ShellQuoted(file) << " -> " << ShellQuoted(*outcome.written) << '\n';
    }
    if (outcome.message) {
      errors << "quavermill-cli: " << QuotedIfUnprintable(file) << ": " << *outcome.message << '\n';
    }
  }
  return status;
}

}  // namespace quavermill
