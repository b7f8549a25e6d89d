#include "platform/sound/sound_output.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <thread>

#include "test_support.h"

namespace quavermill {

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

  ASSERT_TRUE(PlayWaveImage(Image(8000, samples)));
  auto elapsed = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(ReadFile(dir / "captured.raw"), samples);
  EXPECT_GE(elapsed, std::chrono::milliseconds(950));
  EXPECT_LT(elapsed, std::chrono::seconds(10));
}

TEST_F(SoundOutputTest, PlaysAtTheEdgesOfTheRateRange) {
  UseAlsaConfig("capture.conf");
  for (std::uint32_t rate : {1000u, 99999u}) {
    std::vector<std::byte> samples = PatternBytes(rate / 20, rate);
    EXPECT_TRUE(PlayWaveImage(Image(rate, samples))) << rate;
    EXPECT_EQ(ReadFile(dir / "captured.raw"), samples) << rate;
  }
}

// The reason is the device's name and ALSA's own words, in one line of ours, beside the system's
// code; alsa-lib's own report says nothing on standard error.
TEST_F(SoundOutputTest, AMissingDeviceFailsAtOnceNamingTheDeviceAndTheReason) {
  UseAlsaConfig("no_device.conf");
  testing::internal::CaptureStderr();
  auto started = std::chrono::steady_clock::now();
  Outcome played = PlayWaveImage(Image(22000, PatternBytes(220000)));
  auto elapsed = std::chrono::steady_clock::now() - started;

  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_FALSE(played);
  EXPECT_EQ(played.Error().code, std::errc::no_such_file_or_directory);
  EXPECT_EQ(played.Error().reason,
            std::string("cannot play on ALSA device \"default\": ") + snd_strerror(-ENOENT));
  EXPECT_LT(elapsed, std::chrono::seconds(2));
}

// Stopped a fifth of a second into ten seconds, the sound ends at once, with only about as much
// played as had been heard by then.
TEST_F(SoundOutputTest, AStopEndsALongSoundAtOnce) {
  UseAlsaConfig("capture.conf");
  std::vector<std::byte> samples = PatternBytes(80000, 4);
  std::vector<std::byte> image = Image(8000, samples);
  std::atomic<int> ends = 0;
  auto started = std::chrono::steady_clock::now();
  SoundPlayback playback(image, [&] { ++ends; });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  playback.Stop();

  EXPECT_TRUE(playback.Wait());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  EXPECT_EQ(ends, 1);
  std::vector<std::byte> played = ReadFile(dir / "captured.raw");
  EXPECT_GT(played.size(), 0u);
  EXPECT_LT(played.size(), samples.size() / 4);
  EXPECT_TRUE(std::equal(played.begin(), played.end(), samples.begin()));
}

// Ended by its owner's end as well: a sound never outlives what plays it.
TEST_F(SoundOutputTest, APlaybackLetGoStopsItsSound) {
  UseAlsaConfig("capture.conf");
  std::vector<std::byte> image = Image(8000, PatternBytes(80000));
  auto started = std::chrono::steady_clock::now();
  {
    SoundPlayback playback(image);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  EXPECT_LT(ReadFile(dir / "captured.raw").size(), 80000u / 4);
}

// The moment the capture first holds something, looked at every millisecond; nothing after ten
// seconds.
std::optional<std::chrono::steady_clock::time_point> FirstBytesIn(
    const std::filesystem::path& capture) {
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < giveUp) {
    std::error_code error;
    if (std::filesystem::file_size(capture, error) > 0 && !error) {
      return std::chrono::steady_clock::now();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

// A sound shorter than the output's latency is heard from its start, not once its length has
// passed: its first samples are out while most of its time is still to come. Both moments are the
// playback's own, after the device has opened, and a sound held back comes out only at its end.
TEST_F(SoundOutputTest, AShortSoundIsOutLongBeforeItsTimeIsUp) {
  UseAlsaConfig("capture.conf");
  std::vector<std::byte> samples = PatternBytes(1600, 5);
  std::vector<std::byte> image = Image(8000, samples);
  const auto length = std::chrono::milliseconds(1600 * 1000 / 8000);
  SoundPlayback playback(image);
  std::optional<std::chrono::steady_clock::time_point> out = FirstBytesIn(dir / "captured.raw");

  ASSERT_TRUE(playback.Wait());
  auto ended = std::chrono::steady_clock::now();
  ASSERT_TRUE(out.has_value());
  EXPECT_GT(ended - *out, length / 4);
  EXPECT_EQ(ReadFile(dir / "captured.raw"), samples);
}

// A stop once the whole of a short sound is with the device, as Escape is, still ends it then.
TEST_F(SoundOutputTest, AStopEndsAShortSoundThatHasStarted) {
  UseAlsaConfig("capture.conf");
  std::vector<std::byte> image = Image(8000, PatternBytes(1600, 6));
  std::atomic<int> ends = 0;
  SoundPlayback playback(image, [&] { ++ends; });
  ASSERT_TRUE(FirstBytesIn(dir / "captured.raw").has_value());
  auto stopped = std::chrono::steady_clock::now();
  playback.Stop();

  EXPECT_TRUE(playback.Wait());
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::milliseconds(100));
  EXPECT_EQ(ends, 1);
}

TEST_F(SoundOutputTest, PlaysTheDeclaredSamplesThatAreThere) {
  UseAlsaConfig("capture.conf");
  std::vector<std::byte> samples = PatternBytes(80, 3);
  for (std::uint32_t declared : {50u, 200u}) {
    SCOPED_TRACE(declared);
    ASSERT_TRUE(PlayWaveImage(Concat(ExpectedHeader(declared, 8000), samples)));
    std::size_t played = std::min<std::size_t>(declared, samples.size());
    EXPECT_EQ(ReadFile(dir / "captured.raw"),
              std::vector<std::byte>(samples.begin(),
                                     samples.begin() + static_cast<std::ptrdiff_t>(played)));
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
    Outcome played = PlayWaveImage(image);
    ASSERT_FALSE(played);
    EXPECT_EQ(played.Error().code, Finding::NotPlayableImage);
    EXPECT_EQ(played.Error().reason,
              "cannot play on ALSA device \"default\": not an 8-bit mono PCM WAVE image");
    EXPECT_FALSE(std::filesystem::exists(dir / "captured.raw"));
  };
  for (const Corruption& c : corruptions) {
    std::vector<std::byte> image = Image(22000, PatternBytes(100));
    std::transform(c.bytes.begin(), c.bytes.end(),
                   image.begin() + static_cast<std::ptrdiff_t>(c.offset),
                   [](char b) { return static_cast<std::byte>(b); });
    expectRefused(image, c.what);
  }
  std::vector<std::byte> truncated = Image(22000, {});
  truncated.pop_back();
  expectRefused(truncated, "one byte short of a header");
}

}  // namespace

}  // namespace quavermill
