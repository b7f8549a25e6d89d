#include "batch.h"

#include <optional>

#include "engine/conversion_error.h"
#include "engine/sound_file_conversion.h"
#include "engine/sound_image.h"
#include "names/paths.h"
#include "platform/case_path.h"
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

Outcome Convert(const std::string& file, const BatchRequest& request) {
  std::optional<ConversionPaths> paths = PathsForConversion(file, request.outputDirectory);
  if (!paths) return CannotOpen();
  if (request.noClobber) {
    std::string destination = FinalDestination(paths->source, paths->destination);
    if (std::optional<std::string> existing = ResolveExistingPath(destination)) {
      return {"skipped: " + *existing + " exists", false};
    }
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
  int status = 0;
  for (const std::string& file : request.files) {
    Outcome outcome = request.action == BatchRequest::Action::Convert ? Convert(file, request)
                                                                      : Play(file, request);
    if (outcome.failed) status = 1;
    if (outcome.message) errors << "quavermill-cli: " << file << ": " << *outcome.message << '\n';
  }
  return status;
}
