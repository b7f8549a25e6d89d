#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/source_file.h"

// A path that contains ".WAV", in any letter case, names a file that begins with a 44-byte
// header of its own; that header is skipped, never read, so a WAVE file can be given a new rate.
bool IsHeaderBearing(std::string_view path);

// A sound file opened at its first sample byte, with the number of sample bytes it holds.
struct SoundSource {
  SourceFile file;
  std::int64_t sampleLength;
};

std::optional<SoundSource> OpenSoundSource(const std::string& path);
