#include "batch.h"

#include <optional>

#include "engine/conversion_error.h"
#include "engine/sound_file_conversion.h"
#include "engine/sound_image.h"
#include "names/paths.h"
#include "platform/sound_output.h"

namespace {

bool Convert(const std::string& file, std::int32_t sampleRate) {
  ConversionPaths paths = PathsForConversion(file);
  return ConvertSoundFile(paths.source, paths.destination, sampleRate);
}

bool Play(const std::string& file, std::int32_t sampleRate) {
  std::optional<SoundImage> image = LoadSoundImage(ExpandPath(file), sampleRate);
  // Nothing comes back, without an error, for a sound too short to be worth playing.
  return GetConversionError() == ceSuccess && (!image || sndPlaySound(image->data(), SND_MEMORY));
}

}  // namespace

int RunBatch(const BatchRequest& request, std::ostream& errors) {
  int status = 0;
  for (const std::string& file : request.files) {
    bool done = request.action == BatchRequest::Action::Convert ? Convert(file, request.sampleRate)
                                                                : Play(file, request.sampleRate);
    if (done) continue;
    status = 1;
    // A playback failure has already said why; an engine failure is said here.
    if (GetConversionError() != ceSuccess) {
      errors << "quavermill-cli: " << file << ": " << TakeConversionMessage() << '\n';
    }
  }
  return status;
}
