#include "platform/sound_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "test_support.h"

namespace {

// alsa-lib reads its configuration from the file named here.
class SoundOutputTest : public testing::Test {
 protected:
  void UseAlsaConfig(const char* name) {
    ::setenv("ALSA_CONFIG_PATH", (std::string(QUAVERMILL_TEST_ALSA_DIR) + "/" + name).c_str(), 1);
    ::setenv("QUAVERMILL_CAPTURE", (dir / "captured.raw").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("ALSA_CONFIG_PATH");
    ::unsetenv("QUAVERMILL_CAPTURE");
  }
  static std::vector<std::byte> Image(std::uint32_t rate, const std::vector<std::byte>& samples) {
    return Concat(ExpectedHeader(static_cast<std::uint32_t>(samples.size()), rate), samples);
  }

  TempDir dir;
};

TEST_F(SoundOutputTest, PlaysEverySampleAndTakesTheSoundsDuration) {
  UseAlsaConfig("capture.conf");
  std::vector<std::byte> samples = PatternBytes(8000, 11);
  auto started = std::chrono::steady_clock::now();

  ASSERT_TRUE(sndPlaySound(Image(8000, samples), SND_MEMORY));
  auto elapsed = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(ReadFile(dir / "captured.raw"), samples);
  EXPECT_GE(elapsed, std::chrono::milliseconds(950));
  EXPECT_LT(elapsed, std::chrono::seconds(10));
}

TEST_F(SoundOutputTest, PlaysAtTheEdgesOfTheRateRange) {
  UseAlsaConfig("capture.conf");
  for (std::uint32_t rate : {1000u, 99999u}) {
    std::vector<std::byte> samples = PatternBytes(rate / 20, rate);
    EXPECT_TRUE(sndPlaySound(Image(rate, samples), SND_MEMORY)) << rate;
    EXPECT_EQ(ReadFile(dir / "captured.raw"), samples) << rate;
  }
}

TEST_F(SoundOutputTest, MissingDeviceFailsAtOnce) {
  UseAlsaConfig("no_device.conf");
  testing::internal::CaptureStderr();
  bool played = sndPlaySound(Image(22000, PatternBytes(22000)), SND_MEMORY);
  std::string errors = testing::internal::GetCapturedStderr();

  EXPECT_FALSE(played);
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_NE(errors.find("cannot play sound"), std::string::npos) << errors;
}

TEST_F(SoundOutputTest, RefusesWhatIsNotAnEightBitMonoImage) {
  UseAlsaConfig("capture.conf");
  std::vector<std::byte> stereo = Image(22000, PatternBytes(100));
  stereo[22] = std::byte{2};
  testing::internal::CaptureStderr();
  EXPECT_FALSE(sndPlaySound(stereo, SND_MEMORY));
  EXPECT_FALSE(sndPlaySound(PatternBytes(20), SND_MEMORY));
  testing::internal::GetCapturedStderr();
}

}  // namespace
