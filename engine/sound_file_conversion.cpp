#include "sound_file_conversion.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <span>

#include "conversion_error.h"
#include "platform/ascii_case.h"
#include "platform/case_path.h"
#include "platform/destination_file.h"
#include "platform/system_memory.h"
#include "sound_source.h"
#include "wave_header.h"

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

bool Failed(ConversionError error) {
  SetConversionError(error);
  return false;
}

void AvoidSameName(std::string& destination) {
  std::size_t nameStart = destination.rfind('/') + 1;
  std::size_t dot = destination.rfind('.');
  // A dot in a directory, or a name's leading dot, starts no extension.
  if (dot == std::string::npos || dot <= nameStart) dot = destination.size();
  if (dot == nameStart) return;
  char& marked = destination[dot - 1];
  marked = marked == '1' ? '2' : '1';
}

// The header is composed into the first block, so that every later block lands at a multiple of
// the block size in the destination: page-aligned writes copy markedly faster.
bool CopyAsWave(SoundSource& sound, std::int32_t sampleRate, std::span<std::byte> buffer,
                DestinationFile& output) {
  WaveHeader header;
  BuildWaveHeader(static_cast<std::int32_t>(sound.sampleLength), sampleRate, header);
  std::memcpy(buffer.data(), header.bytes.data(), kWaveHeaderSize);
  std::size_t filled = kWaveHeaderSize;
  std::int64_t remaining = sound.sampleLength;
  do {
    auto piece = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(buffer.size() - filled), remaining));
    if (!sound.ReadSamples(buffer.subspan(filled, piece))) return false;
    if (!output.Write(buffer.first(filled + piece))) return false;
    remaining -= static_cast<std::int64_t>(piece);
    filled = 0;
  } while (remaining > 0);
  return true;
}

}  // namespace

std::string FinalDestination(const std::string& sourcePath, const std::string& destinationPath) {
  std::string destination = destinationPath;
  if (EqualIgnoringAsciiCase(sourcePath, destinationPath) ||
      IsSameFile(sourcePath, destinationPath)) {
    AvoidSameName(destination);
  }
  return destination;
}

bool ConvertSoundFile(const std::string& sourcePath, const std::string& destinationPath,
                      std::int32_t sampleRate, SampleEncoding encoding) {
  std::optional<SoundSource> sound = OpenSoundSource(sourcePath, encoding);
  if (!sound) return Failed(ceCannotOpen);
  if (sound->sampleLength > kMaxWaveDataLength) return Failed(ceIoError);
  std::string destination = FinalDestination(sourcePath, destinationPath);
  std::optional<DestinationFile> output = DestinationFile::Create(destination);
  if (!output) return Failed(ceIoError);

  // A small sound needs no more than itself; short of memory, the copy runs in smaller blocks
  // rather than not at all.
  std::int64_t block =
      sound->sampleLength < kSmallSoundLength ? kSmallSoundCopyBlockSize : kCopyBlockSize;
  std::int64_t wanted =
      std::min(block, static_cast<std::int64_t>(kWaveHeaderSize) + sound->sampleLength);
  if (wanted > kAlwaysAvailable) wanted = std::min(wanted, AvailableMemoryBytes());
  auto blockSize = static_cast<std::size_t>(std::max<std::int64_t>(wanted, kWaveHeaderSize + 1));
  std::unique_ptr<std::byte[]> buffer;
  try {
    buffer = std::make_unique_for_overwrite<std::byte[]>(blockSize);
  } catch (const std::bad_alloc&) {
    return Failed(ceNoMemory);
  }
  if (!CopyAsWave(*sound, sampleRate, {buffer.get(), blockSize}, *output) || !output->Commit()) {
    return Failed(ceIoError);
  }
  return true;
}
