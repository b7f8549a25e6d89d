#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/system/failure.h"
#include "platform/system/unique_fd.h"

namespace quavermill {

// All that a descriptor gives until its end, held so that its length is known before anything is
// made of it: a pipe tells it only at its end. In memory up to a bound, beyond it in an unnamed
// temporary file, which nothing is left of whatever ends the program.
class HeldStream {
 public:
  // Fails on a read error. Stops reading once more than `limit` bytes have come, its Length()
  // then beyond the limit.
  static Result<HeldStream> Read(int fd, std::int64_t limit);

  std::int64_t Length() const { return m_length; }
  // The first bytes, up to `count`.
  std::span<const std::byte> Start(std::size_t count) const;
  // Hands the bytes from `offset` on to `sink` in pieces, in order; stops at the sink's failure.
  Outcome Replay(std::int64_t offset,
                 const std::function<Outcome(std::span<std::byte>)>& sink) const;

 private:
  std::vector<std::byte> m_memory;
  UniqueFd m_spill;  // the bytes past those in memory
  std::int64_t m_length = 0;
};

}  // namespace quavermill
