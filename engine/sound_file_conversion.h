#pragma once

#include <cstdint>
#include <string>

// Writes the destination as a WAVE header for the rate followed by the source's sample bytes,
// unchanged. The paths are compared without regard to case and opened as spelled, so that an
// entry spelled exactly so is found first. When they are equal, the character before the
// destination name's extension dot is changed ('1' becomes '2', anything else '1') and the file is
// written under that name.
//
// On failure it returns false with ConversionError set (ceCannotOpen or ceIoError), and the
// destination is as it was before the call.
bool ConvertSoundFile(const std::string& sourcePath, const std::string& destinationPath,
                      std::int32_t sampleRate);
