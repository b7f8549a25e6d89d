#include "wave_header.h"

#include <algorithm>
#include <span>
#include <string_view>

namespace quavermill {

namespace {

constexpr std::string_view kChunkTags = "RIFFWAVEfmt data";
// Format chunk size 16, format tag 1 (PCM), 1 channel.
constexpr std::array<std::uint8_t, 8> kFormatStart = {0x10, 0, 0, 0, 0x01, 0, 0x01, 0};
// Block alignment 1 (one byte a frame), 8 bits a sample.
constexpr std::array<std::uint8_t, 4> kFormatEnd = {0x01, 0, 0x08, 0};
// Each run is copied whole, so it must fill exactly the fields it is written over.
static_assert(kFormTypeOffset + 4 == kFormatIdOffset && kFormatIdOffset + 4 == kFormatSizeOffset);
static_assert(kFormatSizeOffset + kFormatStart.size() == kSampleRateOffset);
static_assert(kBlockAlignOffset + kFormatEnd.size() == kDataIdOffset);

void PutTag(WaveHeader& header, std::size_t offset, std::string_view tag) {
  std::copy(tag.begin(), tag.end(), header.bytes.begin() + offset);
}

}  // namespace

void BuildWaveHeader(std::int32_t dataLength, std::int32_t sampleRate, WaveHeader& header) {
  std::span<std::byte> bytes = std::as_writable_bytes(std::span(header.bytes));
  auto length = static_cast<std::uint32_t>(dataLength);
  auto rate = static_cast<std::uint32_t>(sampleRate);

  PutTag(header, kRiffIdOffset, kChunkTags.substr(0, 4));
  PutLittleEndian32(bytes, kRiffSizeOffset, length + kHeaderBytesAfterRiffSize);
  PutTag(header, kFormTypeOffset, kChunkTags.substr(4, 8));
  std::copy(kFormatStart.begin(), kFormatStart.end(), header.bytes.begin() + kFormatSizeOffset);
  PutLittleEndian32(bytes, kSampleRateOffset, rate);
  // Average bytes per second: one byte per sample frame.
  PutLittleEndian32(bytes, kBytesPerSecondOffset, rate);
  std::copy(kFormatEnd.begin(), kFormatEnd.end(), header.bytes.begin() + kBlockAlignOffset);
  PutTag(header, kDataIdOffset, kChunkTags.substr(12, 4));
  PutLittleEndian32(bytes, kDataSizeOffset, length);
}

}  // namespace quavermill
