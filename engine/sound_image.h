#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "conversion_failure.h"
#include "sample_encoding.h"

namespace quavermill {

class DirectorySnapshot;

// A complete WAVE file in one block of memory: the header, then the samples with no gap. It
// belongs to whoever holds it and is released with it.
class SoundImage {
 public:
  static std::optional<SoundImage> Allocate(std::size_t size);

  std::span<std::byte> data() { return {m_bytes.get(), m_size}; }
  std::span<const std::byte> data() const { return {m_bytes.get(), m_size}; }

 private:
  SoundImage(std::unique_ptr<std::byte[]> bytes, std::size_t size)
      : m_bytes(std::move(bytes)), m_size(size) {}

  std::unique_ptr<std::byte[]> m_bytes;
  std::size_t m_size;
};

// Sounds of fewer sample bytes are not worth playing: they load as nothing, with no error.
inline constexpr std::int64_t kMinimumSampleLength = 10;

// The sound file as a WAVE image at the rate, ready to play. Nothing comes back for a sound that
// is too short (ConversionError untouched) or on failure (ConversionError is ceCannotOpen,
// ceNoMemory or ceIoError).
std::optional<SoundImage> LoadSoundImage(DirectorySnapshot& directories, const std::string& path,
                                         std::int32_t sampleRate,
                                         SampleEncoding encoding = SampleEncoding::Unsigned);

// The same, handing back why it failed, with what the system said of which path, and leaving
// ConversionError alone.
ConversionResult<std::optional<SoundImage>> ReadSoundImage(
    DirectorySnapshot& directories, const std::string& path, std::int32_t sampleRate,
    SampleEncoding encoding = SampleEncoding::Unsigned);

}  // namespace quavermill
