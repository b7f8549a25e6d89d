#include "wave_header.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::string_view kChunkTags = "RIFFWAVEfmt data";
// Format chunk size 16, format tag 1 (PCM), 1 channel.
constexpr std::array<std::uint8_t, 8> kFormatStart = {0x10, 0, 0, 0, 0x01, 0, 0x01, 0};
// Block alignment 1 (one byte a frame), 8 bits a sample.
constexpr std::array<std::uint8_t, 4> kFormatEnd = {0x01, 0, 0x08, 0};

void PutTag(WaveHeader& header, std::size_t offset, std::string_view tag) {
  std::copy(tag.begin(), tag.end(), header.bytes.begin() + offset);
}

void PutLittleEndian32(WaveHeader& header, std::size_t offset, std::uint32_t bits) {
  for (std::size_t i = 0; i < 4; ++i) header.bytes[offset + i] = (bits >> (8 * i)) & 0xFF;
}

}  // namespace

void BuildWaveHeader(std::int32_t dataLength, std::int32_t sampleRate, WaveHeader& header) {
  PutTag(header, 0, kChunkTags.substr(0, 4));
  // The RIFF chunk holds "WAVE" (4), the format chunk (8 + 16) and the data chunk's header (8).
  PutLittleEndian32(header, 4, static_cast<std::uint32_t>(dataLength) + 36);
  PutTag(header, 8, kChunkTags.substr(4, 8));
  std::copy(kFormatStart.begin(), kFormatStart.end(), header.bytes.begin() + 16);
  PutLittleEndian32(header, 24, static_cast<std::uint32_t>(sampleRate));
  // Average bytes per second: one byte per sample frame.
  PutLittleEndian32(header, 28, static_cast<std::uint32_t>(sampleRate));
  std::copy(kFormatEnd.begin(), kFormatEnd.end(), header.bytes.begin() + 32);
  PutTag(header, 36, kChunkTags.substr(12, 4));
  PutLittleEndian32(header, 40, static_cast<std::uint32_t>(dataLength));
}
