#include "wave_header.h"

#include <cassert>
#include <cstddef>
#include <span>

namespace quavermill {

namespace {

// Every header this program writes is of 8-bit mono PCM; only the rate and the length vary.
constexpr std::uint32_t kFormatChunkSize = 16;
constexpr std::uint16_t kPcmFormatTag = 1;
constexpr std::uint16_t kChannelCount = 1;
constexpr std::uint16_t kBytesPerFrame = 1;
constexpr std::uint16_t kBitsPerSample = 8;

void PutTag(std::span<std::byte> bytes, std::size_t offset, const char (&tag)[5]) {
  for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::byte>(tag[i]);
}

}  // namespace

void BuildWaveHeader(std::int32_t dataLength, std::int32_t sampleRate, WaveHeader& header) {
  // A longer one would wrap the RIFF size round to a small number: a header that lies.
  assert(dataLength >= 0 && dataLength <= kMaxWaveDataLength);
  std::span<std::byte> bytes = std::as_writable_bytes(std::span(header.bytes));
  auto length = static_cast<std::uint32_t>(dataLength);
  auto rate = static_cast<std::uint32_t>(sampleRate);
  // The RIFF size counts every byte after its own field: the rest of the header, then the samples.
  const std::uint32_t riffSize = kHeaderBytesAfterRiffSize + length;
  // A second of sound is as many frames as the rate, each of one byte.
  const std::uint32_t bytesPerSecond = rate * std::uint32_t{kBytesPerFrame};

  PutTag(bytes, kRiffIdOffset, "RIFF");
  PutLittleEndian32(bytes, kRiffSizeOffset, riffSize);
  PutTag(bytes, kFormTypeOffset, "WAVE");
  PutTag(bytes, kFormatIdOffset, "fmt ");
  PutLittleEndian32(bytes, kFormatSizeOffset, kFormatChunkSize);
  PutLittleEndian16(bytes, kFormatTagOffset, kPcmFormatTag);
  PutLittleEndian16(bytes, kChannelsOffset, kChannelCount);
  PutLittleEndian32(bytes, kSampleRateOffset, rate);
  PutLittleEndian32(bytes, kBytesPerSecondOffset, bytesPerSecond);
  PutLittleEndian16(bytes, kBlockAlignOffset, kBytesPerFrame);
  PutLittleEndian16(bytes, kBitsPerSampleOffset, kBitsPerSample);
  PutTag(bytes, kDataIdOffset, "data");
  PutLittleEndian32(bytes, kDataSizeOffset, length);
}

}  // namespace quavermill
