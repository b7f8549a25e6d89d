#pragma once

#include <cstddef>
#include <span>

#include "platform/system/failure.h"

class QWidget;

namespace quavermill {

// The sound is given as a complete WAVE image in memory.
inline constexpr unsigned SND_MEMORY = 4;

// How a sound played from a window came to its end.
enum class SoundEnd { Ended, Stopped, WindowClosing };

struct SoundPlayed {
  SoundEnd end;
  // Why the sound could not be played, its reason naming the device; done when it played.
  Outcome outcome;
};

// Plays the WAVE image in memory (SND_MEMORY) and returns only once the sound has ended, with the
// program alive meanwhile: its windows paint and the window manager is served, but every input of
// the user is swallowed, so that no control acts, then or later, except three. Escape stops the
// sound. A request to close the window, and a click on `exitButton` or its mnemonic, stop it too
// and end as WindowClosing: closing the window is then the caller's, without delay.
SoundPlayed sndPlaySound(QWidget* window, QWidget* exitButton, std::span<const std::byte> image,
                         unsigned flags);

}  // namespace quavermill
