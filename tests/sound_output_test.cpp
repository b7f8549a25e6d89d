#include "platform/sound_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string_view>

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

TEST_F(SoundOutputTest, PlaysTheDeclaredSamplesThatAreThere) {
  UseAlsaConfig("capture.conf");
  std::vector<std::byte> samples = PatternBytes(80, 3);
  for (std::uint32_t declared : {50u, 200u}) {
    SCOPED_TRACE(declared);
    ASSERT_TRUE(sndPlaySound(Concat(ExpectedHeader(declared, 8000), samples), SND_MEMORY));
    std::size_t played = std::min<std::size_t>(declared, samples.size());
    EXPECT_EQ(ReadFile(dir / "captured.raw"),
              std::vector<std::byte>(samples.begin(), samples.begin() + played));
  }
}

TEST_F(SoundOutputTest, RefusesWhatIsNotAnEightBitMonoImage) {
  UseAlsaConfig("capture.conf");
  struct Corruption {
    const char* what;
    std::size_t offset;
    std::string_view bytes;
  };
  const Corruption corruptions[] = {
      {"not RIFF", 0, "RIFX"},         {"not WAVE", 8, "AVI "},
      {"no format chunk", 12, "JUNK"}, {"not PCM", 20, "\x03"},
      {"stereo", 22, "\x02"},          {"no rate", 24, std::string_view("\0\0\0\0", 4)},
      {"16-bit", 34, "\x10"},          {"no data chunk", 36, "LIST"},
  };
  auto expectRefused = [&](const std::vector<std::byte>& image, const char* what) {
    SCOPED_TRACE(what);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(sndPlaySound(image, SND_MEMORY));
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_FALSE(std::filesystem::exists(dir / "captured.raw"));
  };
  for (const Corruption& c : corruptions) {
    std::vector<std::byte> image = Image(22000, PatternBytes(100));
    std::transform(c.bytes.begin(), c.bytes.end(), image.begin() + c.offset,
                   [](char b) { return static_cast<std::byte>(b); });
    expectRefused(image, c.what);
  }
  std::vector<std::byte> truncated = Image(22000, {});
  truncated.pop_back();
  expectRefused(truncated, "one byte short of a header");
}

}  // namespace
