/*
 * Plays a WAVE image held in memory through ALSA's default device, keeping the calling thread
 * until the sound's time has passed. The image is first checked and reduced to a rate and a span
 * of samples; then the device is opened, set to that rate, fed and drained. A failure before the
 * draining comes back as text, which the entry point that takes flags prints and turns into false.
 * The samples are not copied here, so the image must stay alive for the whole call.
 */
#include "sound_output.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "wave_layout.h"

namespace {

// The buffering asked of the device, a quarter of a second: 2000 frames at 8000 samples per
// second.
constexpr unsigned kLatencyMicroseconds = 250000;

// The samples are a view into the caller's image. At one byte per frame, their number is also the
// frame count.
struct PlayableSound {
  unsigned rate;
  std::span<const std::byte> samples;
};

// Reads four bytes without a bounds check, so the image's size must be checked first.
bool HasTag(std::span<const std::byte> bytes, std::size_t offset, const char* tag) {
  return std::memcmp(bytes.data() + offset, tag, 4) == 0;
}

// Takes one fixed layout only: an image with another chunk before "data" is refused, as the tag is
// then not at its offset.
std::optional<PlayableSound> ParseImage(std::span<const std::byte> image) {
  if (image.size() < kWaveHeaderSize || !HasTag(image, kRiffIdOffset, "RIFF") ||
      !HasTag(image, kFormTypeOffset, "WAVE") || !HasTag(image, kFormatIdOffset, "fmt ") ||
      !HasTag(image, kDataIdOffset, "data")) {
    return std::nullopt;
  }
  bool eightBitMonoPcm = GetLittleEndian16(image, kFormatTagOffset) == 1 &&
                         GetLittleEndian16(image, kChannelsOffset) == 1 &&
                         GetLittleEndian16(image, kBitsPerSampleOffset) == 8;
  unsigned rate = GetLittleEndian32(image, kSampleRateOffset);
  if (!eightBitMonoPcm || rate == 0) return std::nullopt;
  // A declared length beyond the image is cut to what is there: 5000 declared with 3000 bytes
  // after the header gives 3000.
  std::size_t length = std::min<std::size_t>(GetLittleEndian32(image, kDataSizeOffset),
                                             image.size() - kWaveHeaderSize);
  return PlayableSound{rate, image.subspan(kWaveHeaderSize, length)};
}

// alsa-lib reports each failure over several lines of its own; ours is the one reason given.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

using PcmHandle = std::unique_ptr<snd_pcm_t, int (*)(snd_pcm_t*)>;

// A nonzero direction means that the true rate is not exactly this whole number, which counts as
// no rate. The empty result differs from every requested rate, so the caller's comparison refuses
// it too.
std::optional<unsigned> GrantedRate(snd_pcm_t* pcm) {
  snd_pcm_hw_params_t* params;
  snd_pcm_hw_params_alloca(&params);
  unsigned rate = 0;
  int direction = 0;
  if (snd_pcm_hw_params_current(pcm, params) < 0 ||
      snd_pcm_hw_params_get_rate(params, &rate, &direction) < 0 || direction != 0) {
    return std::nullopt;
  }
  return rate;
}

std::optional<std::string> WriteAllFrames(snd_pcm_t* pcm, std::span<const std::byte> samples) {
  while (!samples.empty()) {
    snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples.data(), samples.size());
    // Recovery from an underrun or a suspend gives 0, so nothing is skipped and the same samples
    // are offered again; other errors stay negative.
    if (written < 0) written = snd_pcm_recover(pcm, static_cast<int>(written), 1);
    if (written < 0) return snd_strerror(static_cast<int>(written));
    samples = samples.subspan(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> PlayWaveImage(std::span<const std::byte> image) {
  std::optional<PlayableSound> sound = ParseImage(image);
  if (!sound) return "not an 8-bit mono PCM WAVE image";
  snd_lib_error_set_handler(&QuietAlsaError);

  snd_pcm_t* opened = nullptr;
  // Opened without blocking, so that a device in use fails at once instead of waiting for it.
  int error = snd_pcm_open(&opened, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (error < 0) return snd_strerror(error);
  PcmHandle pcm(opened, &snd_pcm_close);
  // Writes must wait for room in the buffer, or a full one would come back as an error.
  snd_pcm_nonblock(pcm.get(), 0);
  error = snd_pcm_set_params(pcm.get(), SND_PCM_FORMAT_U8, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                             sound->rate, 1, kLatencyMicroseconds);
  if (error < 0) return snd_strerror(error);
  if (GrantedRate(pcm.get()) != sound->rate) {
    return "the device cannot play " + std::to_string(sound->rate) + " samples per second";
  }

  auto started = std::chrono::steady_clock::now();
  if (std::optional<std::string> failure = WriteAllFrames(pcm.get(), sound->samples)) {
    return failure;
  }
  snd_pcm_drain(pcm.get());
  // Some outputs (a file, the null device) take the frames as fast as they come: the sound still
  // lasts as long as it would have sounded.
  auto duration = std::chrono::microseconds(sound->samples.size() * 1000000ull / sound->rate);
  // 4000 samples at 8000 per second last 500000 microseconds from the start; if draining took that
  // long, this returns at once.
  std::this_thread::sleep_until(started + duration);
  return std::nullopt;
}

bool sndPlaySound(std::span<const std::byte> image, unsigned flags) {
  std::optional<std::string> failure =
      flags == SND_MEMORY ? PlayWaveImage(image) : "only a sound in memory can be played";
  if (failure) {
    std::fprintf(stderr, "%s: cannot play sound: %s\n", program_invocation_short_name,
                 failure->c_str());
  }
  return !failure;
}
