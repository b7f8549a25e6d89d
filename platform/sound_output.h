#pragma once

#include <cstddef>
#include <span>

// The sound is given as a complete WAVE image in memory.
inline constexpr unsigned SND_MEMORY = 4;

// Plays an in-memory WAVE image of 8-bit mono PCM at the rate its header declares, and returns
// when the sound has ended. When it cannot be played it says why in one line on standard error and
// returns false.
bool sndPlaySound(std::span<const std::byte> image, unsigned flags);
