#include "sound_output.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "alsa_library.h"
#include "platform/files/wave_layout.h"

namespace quavermill {

namespace {

constexpr const char* kDeviceName = "default";
constexpr unsigned kLatencyMicroseconds = 250000;
// A piece of the sound written at a time: short enough that a stop is heard at once, long
// enough that the device never runs dry between pieces.
constexpr unsigned kPiecesPerSecond = 50;

using Clock = std::chrono::steady_clock;

struct PlayableSound {
  unsigned rate;
  std::span<const std::byte> samples;
};

bool HasTag(std::span<const std::byte> bytes, std::size_t offset, const char* tag) {
  return std::memcmp(bytes.data() + offset, tag, 4) == 0;
}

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
  std::size_t length = std::min<std::size_t>(GetLittleEndian32(image, kDataSizeOffset),
                                             image.size() - kWaveHeaderSize);
  return PlayableSound{rate, image.subspan(kWaveHeaderSize, length)};
}

// The time from the start at which the frame is heard.
Clock::duration TimeOfFrame(std::size_t frame, unsigned rate) {
  return std::chrono::microseconds(frame * 1000000ull / rate);
}

using PcmHandle = std::unique_ptr<snd_pcm_t, int (*)(snd_pcm_t*)>;

std::optional<unsigned> GrantedRate(const AlsaLibrary& alsa, snd_pcm_t* pcm) {
  snd_pcm_hw_params_t* allocated = nullptr;
  if (alsa.hwParamsMalloc(&allocated) < 0) return std::nullopt;
  std::unique_ptr<snd_pcm_hw_params_t, void (*)(snd_pcm_hw_params_t*)> params(allocated,
                                                                              alsa.hwParamsFree);
  unsigned rate = 0;
  int direction = 0;
  if (alsa.hwParamsCurrent(pcm, params.get()) < 0 ||
      alsa.hwParamsGetRate(params.get(), &rate, &direction) < 0 || direction != 0) {
    return std::nullopt;
  }
  return rate;
}

// snd_pcm_set_params leaves the start at a full buffer, which a sound shorter than the latency
// never fills: it would start only at the drain, once its own length had passed in silence.
int StartWithTheFirstFrame(const AlsaLibrary& alsa, snd_pcm_t* pcm) {
  snd_pcm_sw_params_t* allocated = nullptr;
  int error = alsa.swParamsMalloc(&allocated);
  if (error < 0) return error;
  std::unique_ptr<snd_pcm_sw_params_t, void (*)(snd_pcm_sw_params_t*)> params(allocated,
                                                                              alsa.swParamsFree);
  error = alsa.swParamsCurrent(pcm, params.get());
  if (error >= 0) error = alsa.swParamsSetStartThreshold(pcm, params.get(), 1);
  if (error >= 0) error = alsa.swParams(pcm, params.get());
  return error;
}

// alsa-lib's own few codes lie past the system's error numbers; only alsa-lib has words for them.
class AlsaCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "alsa"; }
  std::string message(int value) const override { return "ALSA error " + std::to_string(value); }
};

// ALSA's error, negative as alsa-lib returns it. The system's error numbers get their words from
// the system, as snd_strerror gives them, but made safely beside other threads.
Failure AlsaFailure(const AlsaLibrary& alsa, int error) {
  if (-error < SND_ERROR_BEGIN) return FailureOf({}, -error);
  static const AlsaCategory category;
  return {{}, std::error_code(-error, category), alsa.strerror(error)};
}

// The failure, its reason now naming the device.
Failure CannotPlay(Failure failure) {
  failure.reason =
      std::string("cannot play on ALSA device \"") + kDeviceName + "\": " + failure.reason;
  return failure;
}

// The device set up for the sound, or why it cannot take it.
Outcome OpenDevice(const AlsaLibrary& alsa, PcmHandle& pcm, unsigned rate) {
  snd_pcm_t* opened = nullptr;
  // Opened without blocking, so that a device in use fails at once instead of waiting for it.
  int error = alsa.pcmOpen(&opened, kDeviceName, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (error < 0) return AlsaFailure(alsa, error);
  pcm.reset(opened);
  alsa.pcmNonblock(opened, 0);
  error = alsa.pcmSetParams(opened, SND_PCM_FORMAT_U8, SND_PCM_ACCESS_RW_INTERLEAVED, 1, rate, 1,
                            kLatencyMicroseconds);
  if (error >= 0) error = StartWithTheFirstFrame(alsa, opened);
  if (error < 0) return AlsaFailure(alsa, error);
  if (GrantedRate(alsa, opened) != rate) {
    return Failure{{},
                   Finding::RateNotPlayable,
                   "the device cannot play " + std::to_string(rate) + " samples per second"};
  }
  return {};
}

Outcome WriteFrames(const AlsaLibrary& alsa, snd_pcm_t* pcm, std::span<const std::byte> samples) {
  while (!samples.empty()) {
    snd_pcm_sframes_t written = alsa.pcmWritei(pcm, samples.data(), samples.size());
    if (written < 0) written = alsa.pcmRecover(pcm, static_cast<int>(written), 1);
    if (written < 0) return AlsaFailure(alsa, static_cast<int>(written));
    samples = samples.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

// Told at once that nothing more is coming, a device plays out what it holds and stops rather
// than running dry, and an output that holds back a buffer's worth until then (ALSA's file PCM)
// gives a short sound out now instead of at its end. Without blocking, so that a stop is still
// heard: the drain that waits comes once the sound's time is up.
void EndOfFrames(const AlsaLibrary& alsa, snd_pcm_t* pcm) {
  alsa.pcmNonblock(pcm, 1);
  alsa.pcmDrain(pcm);
  alsa.pcmNonblock(pcm, 0);
}

}  // namespace

SoundPlayback::SoundPlayback(std::span<const std::byte> image, std::function<void()> ended)
    : m_ended(std::move(ended)) {
  m_player = std::thread([this, image] {
    Play(image);
    if (m_ended) m_ended();
  });
}

SoundPlayback::~SoundPlayback() {
  Stop();
  // Why it could not be played was for the owner to ask before letting go.
  (void)Wait();
}

void SoundPlayback::Stop() {
  {
    std::lock_guard lock(m_mutex);
    m_stopped = true;
  }
  m_stopRequested.notify_all();
}

Outcome SoundPlayback::Wait() {
  if (m_player.joinable()) m_player.join();
  return m_outcome;
}

bool SoundPlayback::PauseUntil(Clock::time_point time) {
  std::unique_lock lock(m_mutex);
  return !m_stopRequested.wait_until(lock, time, [this] { return m_stopped; });
}

void SoundPlayback::Play(std::span<const std::byte> image) {
  std::optional<PlayableSound> sound = ParseImage(image);
  if (!sound) {
    m_outcome = CannotPlay(FailureOf({}, Finding::NotPlayableImage));
    return;
  }
  Result<const AlsaLibrary*> loaded = LoadAlsaLibrary();
  if (!loaded) {
    m_outcome = CannotPlay(loaded.Error());
    return;
  }
  const AlsaLibrary* alsa = *loaded;
  PcmHandle pcm(nullptr, alsa->pcmClose);
  if (Outcome opened = OpenDevice(*alsa, pcm, sound->rate); !opened) {
    m_outcome = CannotPlay(opened.Error());
    return;
  }
  // Some outputs (a file, the null device) take the frames as fast as they come. Held to the
  // sound's own clock, no more than the device's latency ahead, every output plays in time, a
  // stop leaves little queued, and the sound lasts as long as it would have sounded.
  const auto lead = std::chrono::microseconds(kLatencyMicroseconds);
  const std::size_t piece = std::max(1u, sound->rate / kPiecesPerSecond);
  const Clock::time_point started = Clock::now();
  for (std::size_t frame = 0; frame < sound->samples.size(); frame += piece) {
    if (!PauseUntil(started + TimeOfFrame(frame, sound->rate) - lead)) {
      alsa->pcmDrop(pcm.get());
      return;
    }
    std::span<const std::byte> samples =
        sound->samples.subspan(frame, std::min(piece, sound->samples.size() - frame));
    if (Outcome written = WriteFrames(*alsa, pcm.get(), samples); !written) {
      m_outcome = CannotPlay(written.Error());
      return;
    }
  }
  EndOfFrames(*alsa, pcm.get());
  if (!PauseUntil(started + TimeOfFrame(sound->samples.size(), sound->rate))) {
    alsa->pcmDrop(pcm.get());
    return;
  }
  // No more than the latency is left to play by now.
  alsa->pcmDrain(pcm.get());
}

Outcome PlayWaveImage(std::span<const std::byte> image) { return SoundPlayback(image).Wait(); }

}  // namespace quavermill
