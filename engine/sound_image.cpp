/*
 * Builds a WAVE image in memory: a new header for the given rate, with the source's samples read
 * in directly behind it. ReadSoundImage does the work and returns a failure as a value;
 * LoadSoundImage calls it and turns a failure into the process-wide code. An empty optional in a
 * successful result means the sound was too short.
 */
#include "sound_image.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "conversion_error.h"
#include "platform/system/system_memory.h"
#include "sound_source.h"
#include "wave_header.h"

namespace quavermill {

namespace {

// No read crosses a multiple of this offset in the image.
constexpr std::size_t kReadStretch = 32768;

ConversionFailure NoMemory() { return {ceNoMemory, {}}; }

// The samples go straight into the image, with no buffer between.
Outcome ReadSamples(SoundSource& sound, std::span<std::byte> image) {
  std::size_t offset = kWaveHeaderSize;
  while (offset < image.size()) {
    // The first read starts behind the 44-byte header and takes at most 32724 bytes, up to offset
    // 32768; later ones take 32768 each, until the image's end cuts the last one short.
    std::size_t end = std::min(image.size(), (offset / kReadStretch + 1) * kReadStretch);
    if (Outcome read = sound.ReadSamples(image.subspan(offset, end - offset)); !read) return read;
    offset = end;
  }
  return {};
}

}  // namespace

std::optional<SoundImage> SoundImage::Allocate(std::size_t size) {
  try {
    // The bytes are left uninitialised, so the caller must fill the whole block; ReadSoundImage
    // does so with the header and the samples.
    return SoundImage(std::make_unique_for_overwrite<std::byte[]>(size), size);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

ConversionResult<std::optional<SoundImage>> ReadSoundImage(DirectorySnapshot& directories,
                                                           const std::string& path,
                                                           std::int32_t sampleRate,
                                                           SampleEncoding encoding) {
  Result<SoundSource> sound = OpenSoundSource(directories, path, encoding);
  if (!sound) return ConversionFailure{ceCannotOpen, sound.Error()};
  if (sound->sampleLength < kMinimumSampleLength) return std::optional<SoundImage>();
  std::int64_t imageSize = static_cast<std::int64_t>(kWaveHeaderSize) + sound->sampleLength;
  // A length over the WAVE limit counts as lack of memory here, whereas PrepareConversion reports
  // it as ceIoError. Both tests come before the block is allocated.
  if (sound->sampleLength > kMaxWaveDataLength || imageSize > AvailableMemoryBytes()) {
    return NoMemory();
  }
  std::optional<SoundImage> image = SoundImage::Allocate(static_cast<std::size_t>(imageSize));
  if (!image) return NoMemory();

  WaveHeader header;
  BuildWaveHeader(static_cast<std::int32_t>(sound->sampleLength), sampleRate, header);
  std::memcpy(image->data().data(), header.bytes.data(), kWaveHeaderSize);
  if (Outcome read = ReadSamples(*sound, image->data()); !read) {
    return ConversionFailure{ceIoError, read.Error()};
  }
  return image;
}

std::optional<SoundImage> LoadSoundImage(DirectorySnapshot& directories, const std::string& path,
                                         std::int32_t sampleRate, SampleEncoding encoding) {
  ConversionResult<std::optional<SoundImage>> image =
      ReadSoundImage(directories, path, sampleRate, encoding);
  if (!image) {
    SetConversionError(image.Error().code);
    return std::nullopt;
  }
  return std::move(*image);
}

}  // namespace quavermill
