#include "batch.h"

#include <optional>
#include <vector>

#include "batch_sources.h"
#include "engine/conversion_error.h"
#include "engine/sound_file_conversion.h"
#include "engine/sound_image.h"
#include "names/paths.h"
#include "platform/directory_reading.h"
#include "platform/directory_snapshot.h"
#include "platform/sound_output.h"

namespace {

// What became of one file: nothing to say, or a failure or a skip to report.
struct Outcome {
  std::optional<std::string> message;
  bool failed = false;
};

Outcome Done() { return {}; }
Outcome Failure(std::string message) { return {std::move(message), true}; }

// A name that no file can have fails as a file that cannot be opened.
Outcome CannotOpen() {
  SetConversionError(ceCannotOpen);
  return Failure(TakeConversionMessage());
}

Outcome EngineOutcome() {
  if (GetConversionError() == ceSuccess) return Done();
  return Failure(TakeConversionMessage());
}

SampleEncoding EncodingOf(const BatchRequest& request) {
  return request.signedSamples ? SampleEncoding::Signed : SampleEncoding::Unsigned;
}

// The output would take the place of a file that the command reads, before or after.
Outcome ReplacesASource(const std::string& destination, std::string_view source) {
  SetConversionError(ceIoError);
  return Failure(std::string(TakeConversionMessage()) + ": writing " + destination +
                 " would replace " + std::string(source) + ", a source of this command");
}

// Each file's full path is found once, for its source identity and for its conversion, against
// the current directory found once.
std::vector<std::optional<std::string>> FullPathsOf(const BatchRequest& request,
                                                    const std::optional<std::string>& current) {
  std::vector<std::optional<std::string>> paths;
  paths.reserve(request.files.size());
  for (const std::string& file : request.files) paths.push_back(ExpandPathFrom(file, current));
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

// The output directory as a full path, which expands to itself for each file; as given where it
// cannot be expanded, so that each file fails as it would alone.
std::optional<std::string> OutputDirectoryOf(const BatchRequest& request,
                                             const std::optional<std::string>& current) {
  if (!request.outputDirectory) return std::nullopt;
  std::optional<std::string> expanded = ExpandPathFrom(*request.outputDirectory + "/", current);
  return expanded ? expanded : request.outputDirectory;
}

Outcome Convert(const std::optional<std::string>& fullPath, const BatchRequest& request,
                const std::optional<std::string>& outputDirectory, const BatchSources& sources) {
  if (!fullPath) return CannotOpen();
  // A full path expands to itself.
  std::optional<ConversionPaths> paths = PathsForConversion(*fullPath, outputDirectory);
  if (!paths) return CannotOpen();
  std::optional<PreparedConversion> conversion =
      PrepareConversion(paths->source, paths->destination, EncodingOf(request));
  if (!conversion) return EngineOutcome();
  const std::optional<DestinationPlace>& place = conversion->place;
  if (request.noClobber && place && place->exists) {
    return {"skipped: " + place->entry + " exists", false};
  }
  if (std::optional<std::string_view> source =
          sources.ReplacedBy(place ? place->Replaced() : std::nullopt)) {
    return ReplacesASource(conversion->destination, *source);
  }
  CompleteConversion(*conversion, request.sampleRate);
  return EngineOutcome();
}

Outcome Play(const std::string& file, const BatchRequest& request) {
  std::optional<std::string> path = ExpandPath(file);
  if (!path) return CannotOpen();
  std::optional<SoundImage> image = LoadSoundImage(*path, request.sampleRate, EncodingOf(request));
  if (Outcome failure = EngineOutcome(); failure.failed) return failure;
  // Nothing comes back, without an error, for a sound too short to be worth playing.
  if (!image) return Done();
  if (std::optional<std::string> failure = PlayWaveImage(image->data())) return Failure(*failure);
  return Done();
}

}  // namespace

int RunBatch(const BatchRequest& request, std::ostream& errors) {
  bool converting = request.action == BatchRequest::Action::Convert;
  // A single file needs no directory watched for the next.
  if (request.files.size() < 2) WatchForChanges(false);
  // Known before the first file is written, so that a source later in the batch is as safe as one
  // already converted.
  std::vector<std::optional<std::string>> fullPaths;
  std::optional<std::string> outputDirectory;
  if (converting) {
    std::optional<std::string> current = CurrentDirectory();
    fullPaths = FullPathsOf(request, current);
    outputDirectory = OutputDirectoryOf(request, current);
  }
  BatchSources sources = converting ? SourcesOf(request, fullPaths) : BatchSources();
  int status = 0;
  for (std::size_t i = 0; i < request.files.size(); ++i) {
    const std::string& file = request.files[i];
    Outcome outcome =
        converting ? Convert(fullPaths[i], request, outputDirectory, sources) : Play(file, request);
    if (outcome.failed) status = 1;
    if (outcome.message) errors << "quavermill-cli: " << file << ": " << *outcome.message << '\n';
  }
  return status;
}
