/*
 * Reads a descriptor to its end and gives the bytes back from a chosen offset, as often as asked.
 * The first 16 MiB stay in memory and the rest goes to a temporary file, made only once it is
 * needed. Replay hands both parts to a sink in stream order, in pieces of at most 1 MiB.
 */
#include "held_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/system/write_all.h"

namespace quavermill {

namespace {

// A sound of a few minutes stays in memory; a longer one goes to disk rather than to swap.
constexpr std::size_t kMemoryBound = std::size_t{16} << 20;
constexpr std::size_t kPiece = std::size_t{1} << 20;

// An empty TMPDIR counts as unset.
std::string TemporaryDirectory() {
  const char* given = std::getenv("TMPDIR");
  return given && *given ? given : "/tmp";
}

// Unnamed from the start where the file system allows; elsewhere named for as long as it takes to
// remove the name.
Result<UniqueFd> UnnamedFile() {
  std::string directory = TemporaryDirectory();
  UniqueFd fd(::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd.IsOpen()) return fd;
  std::string name = directory + "/quavermill-stdin-XXXXXX";
  // mkostemp writes the chosen name over the X's, and that name is then removed. The file itself
  // lives on until its descriptor is closed.
  fd = UniqueFd(::mkostemp(name.data(), O_CLOEXEC));
  if (!fd.IsOpen()) return FailureOf(directory, errno);
  ::unlink(name.c_str());
  return fd;
}

}  // namespace

Result<HeldStream> HeldStream::Read(int fd, std::int64_t limit) {
  HeldStream held;
  std::vector<std::byte> piece(kPiece);
  while (true) {
    ssize_t count = ::read(fd, piece.data(), piece.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return FailureOf({}, errno);
    if (count == 0) return held;
    auto bytes = std::span(piece).first(static_cast<std::size_t>(count));
    held.m_length += count;
    // Reading stops here without keeping this piece, so a length above the limit means that the
    // held bytes are incomplete.
    if (held.m_length > limit) return held;
    // The spill begins only once memory is full: with 15.5 MiB held, a 1 MiB piece is split in
    // half, and later pieces find no room and spill whole. Replay relies on this order.
    std::size_t room = kMemoryBound - std::min(kMemoryBound, held.m_memory.size());
    std::size_t kept = std::min(room, bytes.size());
    std::span<std::byte> memorised = bytes.first(kept);
    held.m_memory.insert(held.m_memory.end(), memorised.begin(), memorised.end());
    if (kept == bytes.size()) continue;
    if (!held.m_spill.IsOpen()) {
      Result<UniqueFd> spill = UnnamedFile();
      if (!spill) return spill.Error();
      held.m_spill = std::move(*spill);
    }
    if (Outcome written = WriteAll(held.m_spill.Get(), bytes.subspan(kept), TemporaryDirectory());
        !written) {
      return written.Error();
    }
  }
}

// A view of the memory part only, so it may be shorter than `count`, and it must not outlive this
// object.
std::span<const std::byte> HeldStream::Start(std::size_t count) const {
  return std::span(m_memory).first(std::min(count, m_memory.size()));
}

Outcome HeldStream::Replay(std::int64_t offset,
                           const std::function<Outcome(std::span<std::byte>)>& sink) const {
  std::vector<std::byte> piece(kPiece);
  auto inMemory = static_cast<std::int64_t>(m_memory.size());
  for (std::int64_t at = std::min(offset, inMemory); at < inMemory;) {
    std::size_t size = std::min(piece.size(), static_cast<std::size_t>(inMemory - at));
    // The sink may change the bytes it is given, so it gets a copy and later replays still find
    // the original.
    std::copy_n(m_memory.begin() + at, size, piece.begin());
    if (Outcome given = sink(std::span(piece).first(size)); !given) return given;
    at += static_cast<std::int64_t>(size);
  }
  if (!m_spill.IsOpen()) return {};
  // Byte 0 of the spill follows the last byte in memory: with 16 MiB there, an offset of 20 MiB
  // starts at 4 MiB, and one below 16 MiB starts at 0. pread leaves the file's own position alone.
  for (off_t at = static_cast<off_t>(std::max(offset - inMemory, std::int64_t{0}));;) {
    ssize_t count = ::pread(m_spill.Get(), piece.data(), piece.size(), at);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return FailureOf({}, errno);
    if (count == 0) return {};
    if (Outcome given = sink(std::span(piece).first(static_cast<std::size_t>(count))); !given) {
      return given;
    }
    at += count;
  }
}

}  // namespace quavermill
