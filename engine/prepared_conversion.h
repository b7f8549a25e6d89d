#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "conversion_failure.h"
#include "platform/files/destination_place.h"
#include "sample_encoding.h"
#include "sound_source.h"

namespace quavermill {

class DirectorySnapshot;

// A conversion with both ends looked up and nothing written yet, for a caller that asks more of
// them first (a batch, which never replaces one of its own sources). ConvertSoundFile is the two
// steps in turn.
struct PreparedConversion {
  // Nothing for a source that an earlier file of a dry run would only have written.
  std::optional<SoundSource> sound;
  FileIdentity source;
  std::int64_t sampleLength;
  // The name written: the destination, or another by ConvertSoundFile's rule where the
  // destination is the source itself, spelled alike or found to be the same file.
  std::string destination;
  Result<DestinationPlace> place;  // why not, where no file of that name can be created
  // An entry that appears at the destination meanwhile makes the conversion fail, not be replaced.
  bool replaceNothing = false;
  // Other files are written on other threads meanwhile, into the same directory maybe.
  bool besideOthers = false;
  // Where the bytes written are counted as they go, for a caller that shows them; none if null.
  std::atomic<std::int64_t>* copiedBytes = nullptr;
};

// Opens the source and finds where its output goes. Fails with ceCannotOpen, or ceIoError for a
// source too long for a WAVE file.
ConversionResult<PreparedConversion> PrepareConversion(
    DirectorySnapshot& directories, const std::string& sourcePath,
    const std::string& destinationPath, SampleEncoding encoding = SampleEncoding::Unsigned);

// For a run that writes nothing: the conversion of a source that an earlier file of the command
// would have written, `length` bytes long, `identity` standing for it, prepared as
// PrepareConversion would prepare it once the file were there. `sameFile` tells whether the file at
// a destination is that source, as the system would by identity.
PreparedConversion PreparePlannedConversion(
    DirectorySnapshot& directories, const std::string& sourcePath,
    const std::string& destinationPath, FileIdentity identity, std::int64_t length,
    const std::function<bool(const std::string& destination)>& sameFile);

// Writes the output, failing as ConvertSoundFile does.
ConversionOutcome CompleteConversion(PreparedConversion& conversion, std::int32_t sampleRate);

// For a run that only says what it would do: fails as CompleteConversion would before it writes
// anything (no place for the file, a link there that may not be followed, a directory or a file
// that may not be written in its place, a directory that takes no new file), and touches nothing.
ConversionOutcome RehearseConversion(const PreparedConversion& conversion);

}  // namespace quavermill
