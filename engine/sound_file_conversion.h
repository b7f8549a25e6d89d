#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files/destination_file.h"
#include "sound_source.h"

namespace quavermill {

// Writes the destination as a WAVE header for the rate followed by the source's sample bytes,
// unchanged. The paths are compared without regard to case and opened as spelled, so that an
// entry spelled exactly so is found first. When they are equal, the character before the
// destination name's extension dot is changed ('1' becomes '2', anything else '1') and the file is
// written under that name.
//
// On failure it returns false with ConversionError set, and the destination is as it was before
// the call: ceCannotOpen for a source that cannot be opened, ceNoMemory when no block to copy
// through can be allocated, ceIoError for any other failure.
bool ConvertSoundFile(const std::string& sourcePath, const std::string& destinationPath,
                      std::int32_t sampleRate, SampleEncoding encoding = SampleEncoding::Unsigned);

// A conversion with both ends looked up and nothing written yet, for a caller that asks more of
// them first (a batch, which never replaces one of its own sources). ConvertSoundFile is the two
// steps in turn.
struct PreparedConversion {
  SoundSource sound;
  // The name written: the destination, or another by the rule above where the destination is the
  // source itself, spelled alike or found to be the same file.
  std::string destination;
  std::optional<DestinationPlace> place;  // nothing where no file of that name can be created
  // An entry that appears at the destination meanwhile makes the conversion fail, not be replaced.
  bool replaceNothing = false;
};

// Opens the source and finds where its output goes. On failure ConversionError is ceCannotOpen, or
// ceIoError for a source too long for a WAVE file.
std::optional<PreparedConversion> PrepareConversion(
    const std::string& sourcePath, const std::string& destinationPath,
    SampleEncoding encoding = SampleEncoding::Unsigned);

// Writes the output, failing as ConvertSoundFile does.
bool CompleteConversion(PreparedConversion& conversion, std::int32_t sampleRate);

// For a run that only says what it would do: fails as CompleteConversion would before it writes
// anything (no place for the file, a link there that may not be followed, a directory or a file
// that may not be written in its place, a directory that takes no new file), and touches nothing.
bool RehearseConversion(const PreparedConversion& conversion);

}  // namespace quavermill
