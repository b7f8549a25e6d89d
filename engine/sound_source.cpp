#include "sound_source.h"

#include "platform//text/ascii_case.h"
#include "platform/directories/directory_snapshot.h"
#include "wave_header.h"

namespace quavermill {

bool IsHeaderBearing(std::string_view path) {
  return UpperCaseAscii(std::string(path)).find(".WAV") != std::string::npos;
}

bool SoundSource::ReadSamples(std::span<std::byte> samples) {
  if (!file.ReadExactly(samples)) return false;
  if (signedSamples) {
    for (std::byte& sample : samples) sample ^= std::byte{0x80};
  }
  return true;
}

std::optional<SoundSource> OpenSoundSource(const std::string& path, SampleEncoding encoding) {
  std::optional<SourceFile> file = SourceFile::Open(TransitionalSnapshot(), path);
  if (!file) return std::nullopt;
  std::int64_t length = file->Size();
  if (!IsHeaderBearing(path)) {
    return SoundSource{std::move(*file), length, encoding == SampleEncoding::Signed};
  }
  // A header-bearing file no longer than a header holds no samples at all.
  if (length <= static_cast<std::int64_t>(kWaveHeaderSize)) return SoundSource{std::move(*file), 0};
  if (!file->SeekTo(kWaveHeaderSize)) return std::nullopt;
  return SoundSource{std::move(*file), length - static_cast<std::int64_t>(kWaveHeaderSize)};
}

}  // namespace quavermill
