#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/files/source_file.h"

namespace quavermill {

// A path that contains ".WAV", in any letter case, names a file that begins with a 44-byte
// header of its own; that header is skipped, never read, so a WAVE file can be given a new rate.
bool IsHeaderBearing(std::string_view path);

// How a raw source's sample bytes are to be taken. A WAVE file stores 8-bit samples unsigned, so
// signed ones, as many older machines dumped them, have each byte's top bit flipped on the way
// through. A header-bearing source is a WAVE file already: its samples are taken as they are.
enum class SampleEncoding { Unsigned, Signed };

// A sound file opened at its first sample byte, with the number of sample bytes it holds.
struct SoundSource {
  SourceFile file;
  std::int64_t sampleLength;
  bool signedSamples = false;

  // Reads the next samples, exactly as many as fit, as unsigned ones.
  bool ReadSamples(std::span<std::byte> samples);
};

std::optional<SoundSource> OpenSoundSource(const std::string& path,
                                           SampleEncoding encoding = SampleEncoding::Unsigned);

}  // namespace quavermill
