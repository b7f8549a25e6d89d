#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/files/source_file.h"
#include "sample_encoding.h"

namespace quavermill {

class DirectorySnapshot;

// A path that contains ".WAV", in any letter case, names a file that begins with a 44-byte
// header of its own; that header is skipped, never read, so a WAVE file can be given a new rate.
bool IsHeaderBearing(std::string_view path);

// A sound file opened at its first sample byte, with the number of sample bytes it holds.
struct SoundSource {
  SourceFile file;
  std::int64_t sampleLength;
  bool signedSamples = false;

  // Reads the next samples, exactly as many as fit, as unsigned ones.
  Outcome ReadSamples(std::span<std::byte> samples);
};

Result<SoundSource> OpenSoundSource(DirectorySnapshot& directories, const std::string& path,
                                    SampleEncoding encoding = SampleEncoding::Unsigned);

}  // namespace quavermill
