#include "batch.h"

#include <optional>
#include <vector>

#include "batch_sources.h"
#include "engine/conversion_error.h"
#include "engine/sound_file_conversion.h"
#include "engine/sound_image.h"
#include "names/paths.h"
#include "platform/case_path.h"
#include "platform/sound_output.h"
#include "platform/source_file.h"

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

// Each file's full path is found once, for its source identity and for its conversion.
std::vector<std::optional<std::string>> FullPathsOf(const BatchRequest& request) {
  std::vector<std::optional<std::string>> paths;
  paths.reserve(request.files.size());
  for (const std::string& file : request.files) paths.push_back(ExpandPath(file));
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

Outcome Convert(const std::optional<std::string>& fullPath, const BatchRequest& request,
                const BatchSources& sources) {
  if (!fullPath) return CannotOpen();
  // A full path expands to itself.
  std::optional<ConversionPaths> paths = PathsForConversion(*fullPath, request.outputDirectory);
  if (!paths || !NamesSourceFile(paths->source)) return CannotOpen();
  std::string destination = FinalDestination(paths->source, paths->destination);
  if (request.noClobber) {
    if (std::optional<std::string> existing = ResolveExistingPath(destination)) {
      return {"skipped: " + *existing + " exists", false};
    }
  }
  if (std::optional<std::string_view> source = sources.ReplacedBy(destination)) {
    return ReplacesASource(destination, *source);
  }
  ConvertSoundFile(paths->source, paths->destination, request.sampleRate, EncodingOf(request));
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
  // Known before the first file is written, so that a source later in the batch is as safe as one
  // already converted.
  std::vector<std::optional<std::string>> fullPaths;
  if (converting) fullPaths = FullPathsOf(request);
  BatchSources sources = converting ? SourcesOf(request, fullPaths) : BatchSources();
  int status = 0;
  for (std::size_t i = 0; i < request.files.size(); ++i) {
    const std::string& file = request.files[i];
    Outcome outcome = converting ? Convert(fullPaths[i], request, sources) : Play(file, request);
    if (outcome.failed) status = 1;
    if (outcome.message) errors << "quavermill-cli: " << file << ": " << *outcome.message << '\n';
  }
  return status;
}
