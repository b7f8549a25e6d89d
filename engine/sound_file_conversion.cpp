#include "sound_file_conversion.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string_view>

#include "conversion_error.h"
#include "platform/directories/directory_snapshot.h"
#include "platform/files/destination_file.h"
#include "platform/files/spliced_copy.h"
#include "platform/system/system_memory.h"
#include "platform/text/ascii_case.h"
#include "platform/text/path_parts.h"
#include "platform/text/utf8.h"
#include "prepared_conversion.h"
#include "sound_source.h"
#include "wave_header.h"

namespace quavermill {

namespace {

// For a large sound, 1 MiB is the smallest block that copies as fast as a plain copy of the file;
// a larger one gains nothing. A smaller sound pays more for first touching a large block than it
// gains, so under 32 MiB the block is 256 KiB. The measurements are in bench/convert_bench.cpp.
constexpr std::int64_t kCopyBlockSize = std::int64_t{1} << 20;
constexpr std::int64_t kSmallSoundCopyBlockSize = 256 << 10;
constexpr std::int64_t kSmallSoundLength = std::int64_t{32} << 20;
// A block this small is always to be had; asking the system what is free costs more than copying
// a small sound.
constexpr std::int64_t kAlwaysAvailable = 256 << 10;
// Under this, one read and one write cost no more than setting up a pipe to move the bytes through
// (bench/convert_bench.cpp).
constexpr std::int64_t kSpliceFrom = 64 << 10;
// Reserving the file's room first pays from about 256 KiB on. Paired runs of the spliced copy with
// and without it: 1% slower at 64 KiB, 1% faster at 256 KiB, 4% at 1 MiB, a quarter from 64 MiB.
constexpr std::int64_t kReserveFrom = 256 << 10;

ConversionFailure IoFailure(Failure cause) { return {ceIoError, std::move(cause)}; }

// The character before the extension's dot is changed; in a name that is valid UTF-8, all the bytes
// of that character, so that the name stays valid. Elsewhere the byte.
void AvoidSameName(std::string& destination) {
  std::size_t nameStart = destination.size() - NameOf(destination).size();
  std::size_t dot = destination.rfind('.');
  // A dot in a directory, or a name's leading dot, starts no extension.
  if (dot == std::string::npos || dot <= nameStart) dot = destination.size();
  if (dot == nameStart) return;
  std::size_t marked = dot - 1;
  if (IsValidUtf8(std::string_view(destination).substr(nameStart))) {
    while (marked > nameStart && (static_cast<unsigned char>(destination[marked]) & 0xc0) == 0x80) {
      --marked;
    }
  }
  char mark = destination.substr(marked, dot - marked) == "1" ? '2' : '1';
  destination.replace(marked, dot - marked, 1, mark);
}

// The block to copy `length` bytes through. A small sound needs no more than itself; short of
// memory, the copy runs in smaller blocks rather than not at all.
std::size_t BlockSizeFor(std::int64_t length) {
  std::int64_t block = length < kSmallSoundLength ? kSmallSoundCopyBlockSize : kCopyBlockSize;
  std::int64_t wanted = std::min(block, length);
  if (wanted > kAlwaysAvailable) wanted = std::min(wanted, AvailableMemoryBytes());
  return static_cast<std::size_t>(std::max<std::int64_t>(wanted, kWaveHeaderSize + 1));
}

// Copies the remaining samples through the block, of which `filled` bytes (the header, if it is
// still to be written) are already in place, the block's start going to `position` in the
// destination. Every write but the last ends at a multiple of the block size there: page-aligned
// writes copy markedly faster.
Outcome CopyThroughBlock(SoundSource& sound, std::int64_t remaining, std::span<std::byte> block,
                         std::size_t filled, std::int64_t position, DestinationFile& output) {
  auto size = static_cast<std::int64_t>(block.size());
  do {
    std::int64_t room = size - position % size - static_cast<std::int64_t>(filled);
    auto piece = static_cast<std::size_t>(std::min(room, remaining));
    if (Outcome read = sound.ReadSamples(block.subspan(filled, piece)); !read) return read;
    if (Outcome written = output.Write(block.first(filled + piece)); !written) return written;
    position += static_cast<std::int64_t>(filled + piece);
    remaining -= static_cast<std::int64_t>(piece);
    filled = 0;
  } while (remaining > 0);
  return {};
}

// The plain copy, through one block allocated for it: the header first unless it is written
// already, then the remaining samples from `position` in the destination on.
ConversionOutcome CopyBuffered(SoundSource& sound, const WaveHeader* header, std::int64_t remaining,
                               std::int64_t position, DestinationFile& output) {
  std::size_t filled = header ? kWaveHeaderSize : 0;
  std::size_t blockSize = BlockSizeFor(static_cast<std::int64_t>(filled) + remaining);
  std::unique_ptr<std::byte[]> block;
  try {
    block = std::make_unique_for_overwrite<std::byte[]>(blockSize);
  } catch (const std::bad_alloc&) {
    return ConversionFailure{ceNoMemory, {}};
  }
  if (header) std::memcpy(block.get(), header->bytes.data(), kWaveHeaderSize);
  Outcome copied =
      CopyThroughBlock(sound, remaining, {block.get(), blockSize}, filled, position, output);
  if (!copied) return IoFailure(copied.Error());
  return {};
}

// The header, then the samples moved inside the kernel where both file systems allow it, and
// where not, the rest through a block. Signed samples must pass through the program to be changed.
ConversionOutcome CopyAsWave(SoundSource& sound, std::int32_t sampleRate, DestinationFile& output) {
  WaveHeader header;
  BuildWaveHeader(static_cast<std::int32_t>(sound.sampleLength), sampleRate, header);
  if (sound.sampleLength >= kReserveFrom) {
    output.Reserve(static_cast<std::int64_t>(kWaveHeaderSize) + sound.sampleLength);
  }
  if (sound.signedSamples || sound.sampleLength < kSpliceFrom) {
    return CopyBuffered(sound, &header, sound.sampleLength, 0, output);
  }
  if (Outcome written = output.Write(std::as_bytes(std::span(header.bytes))); !written) {
    return IoFailure(written.Error());
  }
  std::int64_t moved = 0;
  SpliceResult spliced = SpliceBytes(sound.file, output, sound.sampleLength, moved);
  switch (spliced.outcome) {
    case SpliceOutcome::Copied:
      return {};
    case SpliceOutcome::Failed:
      return IoFailure(std::move(spliced.failure));
    case SpliceOutcome::Refused:
      break;
  }
  return CopyBuffered(sound, nullptr, sound.sampleLength - moved,
                      static_cast<std::int64_t>(kWaveHeaderSize) + moved, output);
}

}  // namespace

ConversionResult<PreparedConversion> PrepareConversion(DirectorySnapshot& directories,
                                                       const std::string& sourcePath,
                                                       const std::string& destinationPath,
                                                       SampleEncoding encoding) {
  Result<SoundSource> sound = OpenSoundSource(directories, sourcePath, encoding);
  if (!sound) return ConversionFailure{ceCannotOpen, sound.Error()};
  if (sound->sampleLength > kMaxWaveDataLength) {
    return IoFailure(FailureOf(sourcePath, Finding::TooLongForWave));
  }
  FileIdentity identity = sound->file.Identity();
  std::int64_t length = sound->sampleLength;
  PreparedConversion conversion{std::move(*sound), identity, length, destinationPath,
                                FindDestinationPlace(directories, destinationPath)};
  bool same = EqualIgnoringAsciiCase(sourcePath, destinationPath) ||
              (conversion.place && conversion.place->Reached() == identity);
  if (same) {
    AvoidSameName(conversion.destination);
    conversion.place = FindDestinationPlace(directories, conversion.destination);
  }
  return conversion;
}

PreparedConversion PreparePlannedConversion(
    DirectorySnapshot& directories, const std::string& sourcePath,
    const std::string& destinationPath, FileIdentity identity, std::int64_t length,
    const std::function<bool(const std::string& destination)>& sameFile) {
  // A header-bearing file's header is skipped, as OpenSoundSource skips it.
  auto header = static_cast<std::int64_t>(kWaveHeaderSize);
  std::int64_t samples =
      IsHeaderBearing(sourcePath) ? std::max<std::int64_t>(length - header, 0) : length;
  PreparedConversion conversion{std::nullopt, identity, samples, destinationPath,
                                FindDestinationPlace(directories, destinationPath)};
  if (EqualIgnoringAsciiCase(sourcePath, destinationPath) || sameFile(destinationPath)) {
    AvoidSameName(conversion.destination);
    conversion.place = FindDestinationPlace(directories, conversion.destination);
  }
  return conversion;
}

ConversionOutcome RehearseConversion(const PreparedConversion& conversion) {
  if (!conversion.place) return IoFailure(conversion.place.Error());
  if (Outcome possible = DestinationFile::CouldCreate(*conversion.place); !possible) {
    return IoFailure(possible.Error());
  }
  return {};
}

ConversionOutcome CompleteConversion(PreparedConversion& conversion, std::int32_t sampleRate) {
  if (!conversion.place) return IoFailure(conversion.place.Error());
  Result<DestinationFile> output = DestinationFile::Create(*conversion.place);
  if (!output) return IoFailure(output.Error());
  if (conversion.replaceNothing) output->ReplaceNothing();
  if (conversion.besideOthers) output->WriteBesideOthers();
  output->CountInto(conversion.copiedBytes);

  if (ConversionOutcome copied = CopyAsWave(*conversion.sound, sampleRate, *output); !copied) {
    return copied;
  }
  if (Outcome committed = output->Commit(); !committed) return IoFailure(committed.Error());
  return {};
}

bool ConvertSoundFile(DirectorySnapshot& directories, const std::string& sourcePath,
                      const std::string& destinationPath, std::int32_t sampleRate,
                      SampleEncoding encoding) {
  ConversionResult<PreparedConversion> conversion =
      PrepareConversion(directories, sourcePath, destinationPath, encoding);
  ConversionOutcome done =
      conversion ? CompleteConversion(*conversion, sampleRate) : conversion.Error();
  if (!done) SetConversionError(done.Error().code);
  return static_cast<bool>(done);
}

}  // namespace quavermill
