#include "batch.h"

#include <optional>

#include "engine/conversion_error.h"
#include "engine/sound_file_conversion.h"
#include "engine/sound_image.h"
#include "names/paths.h"
#include "platform/sound_output.h"

namespace {

// Why the file failed, or nothing when it was done.
using Failure = std::optional<std::string>;

// A name that no file can have fails as a file that cannot be opened.
Failure CannotOpen() {
  SetConversionError(ceCannotOpen);
  return TakeConversionMessage();
}

Failure EngineFailure() {
  if (GetConversionError() == ceSuccess) return std::nullopt;
  return TakeConversionMessage();
}

Failure Convert(const std::string& file, std::int32_t sampleRate) {
  std::optional<ConversionPaths> paths = PathsForConversion(file);
  if (!paths) return CannotOpen();
  ConvertSoundFile(paths->source, paths->destination, sampleRate);
  return EngineFailure();
}

Failure Play(const std::string& file, std::int32_t sampleRate) {
  std::optional<std::string> path = ExpandPath(file);
  if (!path) return CannotOpen();
  std::optional<SoundImage> image = LoadSoundImage(*path, sampleRate);
  if (Failure failure = EngineFailure()) return failure;
  // Nothing comes back, without an error, for a sound too short to be worth playing.
  if (!image) return std::nullopt;
  if (Failure reason = PlayWaveImage(image->data())) return "cannot play sound: " + *reason;
  return std::nullopt;
}

}  // namespace

int RunBatch(const BatchRequest& request, std::ostream& errors) {
  int status = 0;
  for (const std::string& file : request.files) {
    Failure failure = request.action == BatchRequest::Action::Convert
                          ? Convert(file, request.sampleRate)
                          : Play(file, request.sampleRate);
    if (!failure) continue;
    status = 1;
    errors << "quavermill-cli: " << file << ": " << *failure << '\n';
  }
  return status;
}
