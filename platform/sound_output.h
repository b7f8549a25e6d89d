#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

// The sound is given as a complete WAVE image in memory.
inline constexpr unsigned SND_MEMORY = 4;

// Plays an in-memory WAVE image of 8-bit mono PCM at the rate its header declares, and returns
// when the sound has ended: nothing then, or else why it could not be played.
std::optional<std::string> PlayWaveImage(std::span<const std::byte> image);

// The same, saying why in one line on standard error when it cannot be played, and returning
// false then.
bool sndPlaySound(std::span<const std::byte> image, unsigned flags);
