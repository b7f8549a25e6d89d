/*
 * Leaves an opened file positioned at its first sample with a matching count, so that successive
 * reads deliver the samples in order.
 */
#include "sound_source.h"

#include "platform/directories/directory_snapshot.h"
#include "platform/text/ascii_case.h"
#include "wave_header.h"

namespace quavermill {

bool IsHeaderBearing(std::string_view path) {
  // The match may fall anywhere in the path: "old.wav.raw" counts as well.
  return UpperCaseAscii(std::string(path)).find(".WAV") != std::string::npos;
}

Outcome SoundSource::ReadSamples(std::span<std::byte> samples) {
  if (Outcome read = file.ReadExactly(samples); !read) return read;
  if (signedSamples) {
    // Flipping the top bit adds 128 modulo 256: -128 (0x80) becomes 0, and silence, 0, becomes
    // 0x80.
    for (std::byte& sample : samples) sample ^= std::byte{0x80};
  }
  return {};
}

Result<SoundSource> OpenSoundSource(DirectorySnapshot& directories, const std::string& path,
                                    SampleEncoding encoding) {
  Result<SourceFile> file = SourceFile::Open(directories, path);
  if (!file) return file.Error();
  std::int64_t length = file->Size();
  if (!IsHeaderBearing(path)) {
    // Only here does the encoding count; the returns below leave signedSamples false.
    return SoundSource{std::move(*file), length, encoding == SampleEncoding::Signed};
  }
  // A header-bearing file no longer than a header holds no samples at all.
  if (length <= static_cast<std::int64_t>(kWaveHeaderSize)) return SoundSource{std::move(*file), 0};
  if (!file->SeekTo(kWaveHeaderSize)) return UnexplainedFailure(path);
  // A 1044-byte file gives 1000 samples.
  return SoundSource{std::move(*file), length - static_cast<std::int64_t>(kWaveHeaderSize)};
}

}  // namespace quavermill
