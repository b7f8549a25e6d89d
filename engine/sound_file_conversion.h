#pragma once

#include <cstdint>
#include <string>

#include "sample_encoding.h"

namespace quavermill {

class DirectorySnapshot;

// Writes the destination as a WAVE header for the rate followed by the source's sample bytes,
// unchanged. The paths are compared without regard to case, through the caller's snapshot of the
// directories, and opened as spelled, so that an
// entry spelled exactly so is found first. When they are equal, the character before the
// destination name's extension dot is changed ('1' becomes '2', anything else '1') and the file is
// written under that name.
//
// On failure it returns false with ConversionError set, and the destination is as it was before
// the call: ceCannotOpen for a source that cannot be opened, ceNoMemory when no block to copy
// through can be allocated, ceIoError for any other failure.
bool ConvertSoundFile(DirectorySnapshot& directories, const std::string& sourcePath,
                      const std::string& destinationPath, std::int32_t sampleRate,
                      SampleEncoding encoding = SampleEncoding::Unsigned);

}  // namespace quavermill
