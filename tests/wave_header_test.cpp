/*
 * Checks BuildWaveHeader byte for byte. The 44-byte header of an empty sound is the baseline; the
 * next test patches the fields that depend on length and rate, and the last looks at the size
 * field alone.
 */
#include "engine/wave_header.h"

#include <gtest/gtest.h>

#include <vector>

namespace quavermill {

namespace {

std::vector<unsigned> HeaderOf(std::int32_t dataLength, std::int32_t sampleRate) {
  WaveHeader header;
  // A byte that BuildWaveHeader left unwritten would stay 0xEE and spoil the comparison.
  header.bytes.fill(0xEE);
  BuildWaveHeader(dataLength, sampleRate, header);
  return {header.bytes.begin(), header.bytes.end()};
}

TEST(WaveHeaderTest, EmptySoundAt22000IsTheDocumentedBytes) {
  std::vector<unsigned> expected = {
      0x52, 0x49, 0x46, 0x46, 0x24, 0x00, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6d, 0x74,
      0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0xf0, 0x55, 0x00, 0x00, 0xf0, 0x55,
      0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x64, 0x61, 0x74, 0x61, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(HeaderOf(0, 22000), expected);
}

TEST(WaveHeaderTest, OnlyTheSizeAndRateFieldsVary) {
  std::vector<unsigned> expected = HeaderOf(0, 22000);
  std::vector<unsigned> sizes = {0x0c, 0x04, 0x00, 0x00};   // 1036
  std::vector<unsigned> rate = {0xf8, 0x2a, 0x00, 0x00};    // 11000
  std::vector<unsigned> length = {0xe8, 0x03, 0x00, 0x00};  // 1000
  // The size at offset 4 is the data length plus 36, here 1000 + 36 = 1036, low byte first.
  std::copy(sizes.begin(), sizes.end(), expected.begin() + 4);
  std::copy(rate.begin(), rate.end(), expected.begin() + 24);
  // Offset 28 holds the bytes per second, equal to the rate because a sample is one byte.
  std::copy(rate.begin(), rate.end(), expected.begin() + 28);
  std::copy(length.begin(), length.end(), expected.begin() + 40);
  EXPECT_EQ(HeaderOf(1000, 11000), expected);
}

TEST(WaveHeaderTest, LargestLengthStillFitsTheRiffSize) {
  std::vector<unsigned> header = HeaderOf(kMaxWaveDataLength, 99999);
  // The size comes to 0x7fffffff, the largest signed 32-bit value, so no longer length would fit.
  EXPECT_EQ((std::vector<unsigned>(header.begin() + 4, header.begin() + 8)),
            (std::vector<unsigned>{0xff, 0xff, 0xff, 0x7f}));
}

}  // namespace

}  // namespace quavermill
