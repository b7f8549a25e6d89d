/*
 * Converts one sound to a WAVE stream on standard output, or gathers standard input into a WAVE
 * image in memory. Both uses of standard input first hold it to its end, because the header that
 * goes ahead of the samples states their length; a header found in the input is dropped and a new
 * one built at the requested rate. A named file has a known length and is copied piece by piece
 * without being held. Failures come back as a code with its cause, and the conversion's are
 * printed in one place at the end.
 */
#include "standard_streams.h"

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <span>
#include <string>

#include "engine/sound_source.h"
#include "engine/wave_header.h"
#include "failure_report.h"
#include "held_stream.h"
#include "platform/directories/current_directory.h"
#include "platform/directories/directory_snapshot.h"
#include "platform/system/write_all.h"
#include "resolved_batch.h"
#include "shell_quoting.h"

namespace quavermill {

namespace {

constexpr std::size_t kPiece = std::size_t{1} << 20;

// Standard input held whole, and where in it the samples lie.
struct StreamSamples {
  HeldStream held;
  std::int64_t offset;
  std::int64_t length;
  // Whether the samples are still signed and must pass through Flip as they are replayed.
  bool flip;
};

// A stream has no path to hold ".WAV": it bears a header when it begins with one.
bool BeginsWithHeader(const HeldStream& held) {
  std::span<const std::byte> start = held.Start(12);
  // The size is tested first, as a shorter stream gives fewer than 12 bytes to compare.
  return start.size() == 12 && std::memcmp(start.data(), "RIFF", 4) == 0 &&
         std::memcmp(start.data() + 8, "WAVE", 4) == 0;
}

ConversionResult<StreamSamples> ReadStandardInput(SampleEncoding encoding) {
  auto header = static_cast<std::int64_t>(kWaveHeaderSize);
  // Read no further than a header-bearing stream's longest: past it, either kind is too long.
  Result<HeldStream> held = HeldStream::Read(STDIN_FILENO, kMaxWaveDataLength + header);
  if (!held) return ConversionFailure{ceCannotOpen, held.Error()};
  bool wave = BeginsWithHeader(*held);
  std::int64_t offset = wave ? header : 0;
  // A stream can show both tags and yet end before a whole header; the difference is then negative
  // and counts as no samples.
  std::int64_t length = std::max<std::int64_t>(held->Length() - offset, 0);
  // The read limit leaves room for a header, so a headerless stream one byte over
  // kMaxWaveDataLength is still read whole and is refused only here.
  if (length > kMaxWaveDataLength) {
    return ConversionFailure{ceIoError, FailureOf({}, Finding::TooLongForWave)};
  }
  // Only headerless input follows the signed option; samples behind a header are taken as they
  // stand.
  return StreamSamples{std::move(*held), offset, length,
                       !wave && encoding == SampleEncoding::Signed};
}

void Flip(std::span<std::byte> samples) {
  // Inverting the top bit moves signed 8-bit samples to the unsigned range: -128 (0x80) becomes
  // 0x00, 0 becomes 0x80 and 127 (0x7f) becomes 0xff.
  for (std::byte& sample : samples) sample ^= std::byte{0x80};
}

Outcome WriteOut(std::span<const std::byte> bytes) {
  return WriteAll(STDOUT_FILENO, bytes, "standard output");
}

Outcome WriteHeader(std::int64_t length, std::int32_t sampleRate) {
  WaveHeader header;
  // The narrowing relies on the callers having refused lengths beyond kMaxWaveDataLength.
  BuildWaveHeader(static_cast<std::int32_t>(length), sampleRate, header);
  return WriteOut(std::as_bytes(std::span(header.bytes)));
}

ConversionOutcome StreamToOutput(SampleEncoding encoding, std::int32_t sampleRate) {
  ConversionResult<StreamSamples> samples = ReadStandardInput(encoding);
  if (!samples) return samples.Error();
  if (Outcome written = WriteHeader(samples->length, sampleRate); !written) {
    return ConversionFailure{ceIoError, written.Error()};
  }
  // The piece is flipped in place before it is written. Replay returns the sink's failure as well
  // as its own, so either ends up under ceIoError.
  Outcome copied = samples->held.Replay(samples->offset, [&](std::span<std::byte> piece) {
    if (samples->flip) Flip(piece);
    return WriteOut(piece);
  });
  if (!copied) return ConversionFailure{ceIoError, copied.Error()};
  return {};
}

// A named FILE is opened and read as the batch reads it.
ConversionOutcome FileToOutput(const std::string& fullPath, SampleEncoding encoding,
                               std::int32_t sampleRate) {
  DirectorySnapshot directories({.watch = false});
  Result<SoundSource> sound = OpenSoundSource(directories, fullPath, encoding);
  if (!sound) return ConversionFailure{ceCannotOpen, sound.Error()};
  if (sound->sampleLength > kMaxWaveDataLength) {
    return ConversionFailure{ceIoError, FailureOf(fullPath, Finding::TooLongForWave)};
  }
  if (Outcome written = WriteHeader(sound->sampleLength, sampleRate); !written) {
    return ConversionFailure{ceIoError, written.Error()};
  }
  std::vector<std::byte> piece(kPiece);
  // A sound of 2.5 MiB goes out as 1 MiB, 1 MiB and 0.5 MiB; one without samples skips the loop
  // and leaves just the header.
  for (std::int64_t remaining = sound->sampleLength; remaining > 0;) {
    auto size = static_cast<std::size_t>(std::min<std::int64_t>(remaining, kPiece));
    std::span<std::byte> samples = std::span(piece).first(size);
    // The header has already gone out and cannot be taken back, so from here on a failure shows in
    // the message and exit status, after partial output.
    if (Outcome read = sound->ReadSamples(samples); !read) {
      return ConversionFailure{ceIoError, read.Error()};
    }
    if (Outcome written = WriteOut(samples); !written) {
      return ConversionFailure{ceIoError, written.Error()};
    }
    remaining -= static_cast<std::int64_t>(size);
  }
  return {};
}

}  // namespace

ConversionResult<std::optional<SoundImage>> ReadStandardInputImage(std::int32_t sampleRate,
                                                                   SampleEncoding encoding) {
  ConversionResult<StreamSamples> samples = ReadStandardInput(encoding);
  if (!samples) return samples.Error();
  // Too short is a success that holds nothing, which callers must tell apart from a failure before
  // using the image.
  if (samples->length < kMinimumSampleLength) return std::optional<SoundImage>();
  auto size = static_cast<std::size_t>(samples->length) + kWaveHeaderSize;
  std::optional<SoundImage> image = SoundImage::Allocate(size);
  if (!image) return ConversionFailure{ceNoMemory, {}};
  WaveHeader header;
  BuildWaveHeader(static_cast<std::int32_t>(samples->length), sampleRate, header);
  std::memcpy(image->data().data(), header.bytes.data(), kWaveHeaderSize);
  // Pieces are laid end to end behind the header. Replay starts at the samples' offset and they
  // run to the end of the held stream, so the copies add up to the length the image was sized for.
  std::size_t filled = kWaveHeaderSize;
  Outcome read = samples->held.Replay(samples->offset, [&](std::span<std::byte> piece) -> Outcome {
    if (samples->flip) Flip(piece);
    std::memcpy(image->data().data() + filled, piece.data(), piece.size());
    filled += piece.size();
    return {};
  });
  // This sink never fails, so an error here comes from reading the held bytes back, and is told as
  // an input failure.
  if (!read) return ConversionFailure{ceCannotOpen, read.Error()};
  return image;
}

int ConvertToStandardOutput(const BatchRequest& request, std::ostream& errors) {
  // A reader that goes away ends the program as it ends any writer in a pipeline, by SIGPIPE at
  // the write, also where the signal was ignored on the way in: no part is unfinished here.
  std::signal(SIGPIPE, SIG_DFL);
  // The list of files must not be empty; a name after the first is not looked at.
  const std::string& file = request.files.front();
  SampleEncoding encoding =
      request.signedSamples ? SampleEncoding::Signed : SampleEncoding::Unsigned;
  ConversionOutcome done;
  // Stays empty for standard input and for a name that could not be expanded.
  std::string source;
  if (file == kStandardInput) {
    done = StreamToOutput(encoding, request.sampleRate);
  } else {
    DirectorySnapshot directories({.watch = false});
    std::optional<std::string> fullPath = FullPathOf(directories, file, CurrentDirectory());
    if (!fullPath) {
      done = ConversionFailure{ceCannotOpen, UnreachableFailure(file)};
    } else {
      source = *fullPath;
      done = FileToOutput(*fullPath, encoding, request.sampleRate);
    }
  }
  if (done) return 0;
  const ConversionFailure& failure = done.Error();
  // With both directories empty, ShownPaths gives back a non-empty path unchanged, so a path in
  // the message appears in full.
  errors << "quavermill-cli: " << QuotedIfUnprintable(file) << ": "
         << WithCause(ErrorMessages[failure.code], failure.cause, file, source, ShownPaths("", ""))
         << '\n';
  return 1;
}

}  // namespace quavermill
