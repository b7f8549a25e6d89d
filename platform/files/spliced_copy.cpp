#include "spliced_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/system/unique_fd.h"

namespace quavermill {

namespace {

// A pipe of 1 MiB moves a large sound as fast as anything measured (bench/convert_bench.cpp); where
// the system grants less, the default 64 KiB still works, in more calls.
constexpr std::int64_t kPipeSize = std::int64_t{1} << 20;

struct Pipe {
  UniqueFd readEnd;
  UniqueFd writeEnd;
};

std::optional<Pipe> OpenPipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  Pipe pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
  ::fcntl(pipe.writeEnd.Get(), F_SETPIPE_SZ, static_cast<int>(kPipeSize));
  return pipe;
}

// What a file system that cannot splice, or a kernel without it, answers.
bool Refuses(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

ssize_t Splice(FileCalls& calls, int from, loff_t* offset, int to, std::int64_t count) {
  ssize_t moved;
  do {
    moved = calls.Splice(from, offset, to, nullptr, static_cast<std::size_t>(count), SPLICE_F_MOVE);
  } while (moved < 0 && errno == EINTR);
  return moved;
}

}  // namespace

SpliceResult SpliceBytes(SourceFile& source, DestinationFile& destination, std::int64_t length,
                         std::int64_t& moved) {
  moved = 0;
  // The source is read at an offset of its own, so that after a refusal it can be put back just
  // after what reached the destination, whatever the pipe held.
  loff_t start = ::lseek(source.Fd(), 0, SEEK_CUR);
  std::optional<Pipe> pipe = OpenPipe();
  if (start < 0 || !pipe) return {SpliceOutcome::Refused};
  auto refused = [&]() -> SpliceResult {
    return {source.SeekTo(start + moved) ? SpliceOutcome::Refused : SpliceOutcome::Failed};
  };
  loff_t offset = start;
  while (moved < length) {
    ssize_t filled = Splice(source.Calls(), source.Fd(), &offset, pipe->writeEnd.Get(),
                            std::min(kPipeSize, length - moved));
    if (filled < 0 && Refuses(errno)) return refused();
    // Nothing at all where bytes were expected: the source has ended early.
    if (filled <= 0) {
      return {SpliceOutcome::Failed,
              filled < 0 ? FailureOf({}, errno) : FailureOf({}, Finding::FileShrank)};
    }
    for (ssize_t left = filled; left > 0;) {
      ssize_t drained =
          Splice(destination.Calls(), pipe->readEnd.Get(), nullptr, destination.Fd(), left);
      if (drained < 0 && Refuses(errno)) return refused();
      if (drained <= 0) return {SpliceOutcome::Failed, FailureOf(destination.Path(), errno)};
      destination.Count(drained);
      left -= drained;
      moved += drained;
    }
  }
  // The pipe holds the source's own pages, not copies: a truncation before they were drained leaves
  // zeros in their place, which only the source's size still tells.
  struct stat info;
  if (::fstat(source.Fd(), &info) != 0 || info.st_size < start + length) {
    return {SpliceOutcome::Failed, FailureOf({}, Finding::FileShrank)};
  }
  return {SpliceOutcome::Copied};
}

}  // namespace quavermill
