#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace quavermill {

// The one RIFF/WAVE header this program writes and plays: 8-bit mono PCM, a format chunk of 16
// bytes and the data chunk straight after it. The engine composes it and the sound output reads
// it back, so both take the positions from here.
inline constexpr std::size_t kRiffIdOffset = 0;
inline constexpr std::size_t kRiffSizeOffset = 4;
inline constexpr std::size_t kFormTypeOffset = 8;
inline constexpr std::size_t kFormatIdOffset = 12;
inline constexpr std::size_t kFormatSizeOffset = 16;
inline constexpr std::size_t kFormatTagOffset = 20;
inline constexpr std::size_t kChannelsOffset = 22;
inline constexpr std::size_t kSampleRateOffset = 24;
inline constexpr std::size_t kBytesPerSecondOffset = 28;
inline constexpr std::size_t kBlockAlignOffset = 32;
inline constexpr std::size_t kBitsPerSampleOffset = 34;
inline constexpr std::size_t kDataIdOffset = 36;
inline constexpr std::size_t kDataSizeOffset = 40;
inline constexpr std::size_t kWaveHeaderSize = 44;

// The RIFF size counts every byte after its own field, so it is the sample count plus these.
inline constexpr std::uint32_t kHeaderBytesAfterRiffSize = kWaveHeaderSize - (kRiffSizeOffset + 4);

constexpr void PutLittleEndian(std::span<std::byte> bytes, std::size_t offset, std::size_t width,
                               std::uint32_t value) {
  for (std::size_t i = 0; i < width; ++i) {
    bytes[offset + i] = static_cast<std::byte>(value >> (8 * i));
  }
}

constexpr void PutLittleEndian32(std::span<std::byte> bytes, std::size_t offset,
                                 std::uint32_t value) {
  PutLittleEndian(bytes, offset, 4, value);
}

constexpr void PutLittleEndian16(std::span<std::byte> bytes, std::size_t offset,
                                 std::uint16_t value) {
  PutLittleEndian(bytes, offset, 2, value);
}

constexpr std::uint32_t GetLittleEndian(std::span<const std::byte> bytes, std::size_t offset,
                                        std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = width; i-- > 0;) {
    value = (value << 8) | std::to_integer<std::uint32_t>(bytes[offset + i]);
  }
  return value;
}

constexpr std::uint32_t GetLittleEndian32(std::span<const std::byte> bytes, std::size_t offset) {
  return GetLittleEndian(bytes, offset, 4);
}

constexpr std::uint16_t GetLittleEndian16(std::span<const std::byte> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(GetLittleEndian(bytes, offset, 2));
}

}  // namespace quavermill
