#pragma once

#include <array>
#include <cstdint>

#include "platform/files/wave_layout.h"

namespace quavermill {

// The RIFF/WAVE header of 8-bit mono PCM, as it lies at the start of a file, little-endian.
struct WaveHeader {
  std::array<std::uint8_t, kWaveHeaderSize> bytes;
};
static_assert(sizeof(WaveHeader) == 44);

// The largest sample count whose RIFF chunk size still fits the signed 32-bit field.
inline constexpr std::int64_t kMaxWaveDataLength =
    INT32_MAX - std::int64_t{kHeaderBytesAfterRiffSize};

// The callers make sure that dataLength is at most kMaxWaveDataLength and the rate valid.
void BuildWaveHeader(std::int32_t dataLength, std::int32_t sampleRate, WaveHeader& header);

}  // namespace quavermill
