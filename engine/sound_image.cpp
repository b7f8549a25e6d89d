#include "sound_image.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "conversion_error.h"
#include "platform/files/failure_cause.h"
#include "platform/system/system_memory.h"
#include "sound_source.h"
#include "wave_header.h"

namespace quavermill {

namespace {

// No read crosses a multiple of this offset in the image.
constexpr std::size_t kReadStretch = 32768;

std::optional<SoundImage> Failed(ConversionError error) {
  SetConversionError(error);
  return std::nullopt;
}

// The samples go straight into the image, with no buffer between.
bool ReadSamples(SoundSource& sound, std::span<std::byte> image) {
  std::size_t offset = kWaveHeaderSize;
  while (offset < image.size()) {
    std::size_t end = std::min(image.size(), (offset / kReadStretch + 1) * kReadStretch);
    if (!sound.ReadSamples(image.subspan(offset, end - offset))) return false;
    offset = end;
  }
  return true;
}

}  // namespace

std::optional<SoundImage> SoundImage::Allocate(std::size_t size) {
  try {
    return SoundImage(std::make_unique_for_overwrite<std::byte[]>(size), size);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<SoundImage> LoadSoundImage(const std::string& path, std::int32_t sampleRate,
                                         SampleEncoding encoding) {
  ClearFailureCause();
  std::optional<SoundSource> sound = OpenSoundSource(path, encoding);
  if (!sound) return Failed(ceCannotOpen);
  if (sound->sampleLength < kMinimumSampleLength) return std::nullopt;
  std::int64_t imageSize = static_cast<std::int64_t>(kWaveHeaderSize) + sound->sampleLength;
  if (sound->sampleLength > kMaxWaveDataLength || imageSize > AvailableMemoryBytes()) {
    return Failed(ceNoMemory);
  }
  std::optional<SoundImage> image = SoundImage::Allocate(static_cast<std::size_t>(imageSize));
  if (!image) return Failed(ceNoMemory);

  WaveHeader header;
  BuildWaveHeader(static_cast<std::int32_t>(sound->sampleLength), sampleRate, header);
  std::memcpy(image->data().data(), header.bytes.data(), kWaveHeaderSize);
  if (!ReadSamples(*sound, image->data())) return Failed(ceIoError);
  return image;
}

}  // namespace quavermill
