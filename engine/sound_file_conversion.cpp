#include "sound_file_conversion.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <span>

#include "conversion_error.h"
#include "platform/ascii_case.h"
#include "platform/destination_file.h"
#include "platform/system_memory.h"
#include "sound_source.h"
#include "wave_header.h"

namespace {

constexpr std::int64_t kCopyBlockSize = 32768;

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
    if (!sound.file.ReadExactly(buffer.subspan(filled, piece))) return false;
    if (!output.Write(buffer.first(filled + piece))) return false;
    remaining -= static_cast<std::int64_t>(piece);
    filled = 0;
  } while (remaining > 0);
  return true;
}

}  // namespace

bool ConvertSoundFile(const std::string& sourcePath, const std::string& destinationPath,
                      std::int32_t sampleRate) {
  std::string destination = destinationPath;
  std::optional<SoundSource> sound = OpenSoundSource(sourcePath);
  if (!sound) return Failed(ceCannotOpen);
  if (sound->sampleLength > kMaxWaveDataLength) return Failed(ceIoError);
  if (EqualIgnoringAsciiCase(sourcePath, destinationPath)) AvoidSameName(destination);
  std::optional<DestinationFile> output = DestinationFile::Create(destination);
  if (!output) return Failed(ceIoError);

  // Short of memory, the copy runs in smaller blocks rather than not at all.
  auto blockSize = static_cast<std::size_t>(std::max<std::int64_t>(
      std::min(kCopyBlockSize, AvailableMemoryBytes()), kWaveHeaderSize + 1));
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
