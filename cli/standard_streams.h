#pragma once

#include <cstdint>
#include <optional>
#include <ostream>

#include "command_line.h"
#include "engine/conversion_failure.h"
#include "engine/sample_encoding.h"
#include "engine/sound_image.h"

namespace quavermill {

// The FILE that stands for standard input, as sox and ffmpeg take it.
inline constexpr const char* kStandardInput = "-";

// Standard input as a WAVE image at the rate, ready to play: its samples, or a WAVE stream's
// (one that begins "RIFF" and has "WAVE" at byte 8) behind its header. Nothing for a sound too
// short to be worth playing.
ConversionResult<std::optional<SoundImage>> ReadStandardInputImage(std::int32_t sampleRate,
                                                                   SampleEncoding encoding);

// Writes the one FILE's WAVE file, standard input's for "-", to standard output and nothing beside
// it; a failure is told on `errors` as the batch tells it. The exit status is the batch's; a
// reader that goes away ends the program as a closed pipe ends any writer.
int ConvertToStandardOutput(const BatchRequest& request, std::ostream& errors);

}  // namespace quavermill
