#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/unique_fd.h"

namespace quavermill {

// The kernel's notices of entries made, removed or renamed in one directory, and of the directory's
// own attributes set, watched from the moment Watch is called. They tell a change that keeps the
// directory's times (one within the same clock tick as the last) from none, and which entries
// changed, so that a snapshot can follow them without a read.
class ChangeNotices {
 public:
  struct Notice {
    std::string name;  // empty where the directory itself had its mode, owner or times set
    bool made;         // made or renamed into the directory, rather than removed or renamed away
  };

  ChangeNotices() = default;
  ChangeNotices(const ChangeNotices&) = delete;
  ChangeNotices& operator=(const ChangeNotices&) = delete;
  // A watch begun on one thread is taken over by another's notices: the ones moved from end.
  ChangeNotices(ChangeNotices&& other) noexcept
      : m_fd(std::move(other.m_fd)), m_watch(std::exchange(other.m_watch, -1)) {}
  ChangeNotices& operator=(ChangeNotices&& other) noexcept {
    m_fd = std::move(other.m_fd);
    m_watch = std::exchange(other.m_watch, -1);
    return *this;
  }

  // Watches the open directory in place of the one watched before; false where the kernel gives
  // no notices (none left for this user, say).
  bool Watch(int directoryFd);
  void Stop();
  bool Watching() const { return m_watch >= 0; }

  // The notices since the last call; nothing when some were lost or the directory itself was
  // moved or removed, which ends the watch.
  std::optional<std::vector<Notice>> Take();

 private:
  UniqueFd m_fd;
  int m_watch = -1;
};

}  // namespace quavermill
