#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <span>
#include <thread>

#include "platform/system/failure.h"

namespace quavermill {

// An in-memory WAVE image of 8-bit mono PCM being played, at the rate its header declares, on a
// thread of its own, so that the caller stays free to serve its window meanwhile. The image must
// outlive the playback. It is heard from its first piece on, however short it is. A stop is heard
// within a fraction of a second: the frames go out in small pieces, never far ahead of the sound's
// own clock, and what is queued is dropped, not played out.
class SoundPlayback {
 public:
  // Starts at once; `ended` is called on the playing thread once the sound has ended, been
  // stopped or failed to play.
  explicit SoundPlayback(std::span<const std::byte> image, std::function<void()> ended = {});
  // Stops the sound and waits for its thread.
  ~SoundPlayback();
  SoundPlayback(const SoundPlayback&) = delete;
  SoundPlayback& operator=(const SoundPlayback&) = delete;

  // From any thread; returns at once.
  void Stop();
  // Returns once the sound has ended or been stopped: done then, or else why it could not be
  // played, its reason naming the device.
  Outcome Wait();

 private:
  void Play(std::span<const std::byte> image);
  // False when the sound was stopped before the time came.
  bool PauseUntil(std::chrono::steady_clock::time_point time);

  std::function<void()> m_ended;
  Outcome m_outcome;
  std::mutex m_mutex;
  std::condition_variable m_stopRequested;
  bool m_stopped = false;
  std::thread m_player;
};

// Plays the image and returns when the sound has ended: done then, or else why it could not be
// played, its reason naming the device.
Outcome PlayWaveImage(std::span<const std::byte> image);

}  // namespace quavermill
