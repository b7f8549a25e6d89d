#include "change_notices.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

#include "platform/text/path_parts.h"

namespace quavermill {

namespace {

constexpr std::uint32_t kEntryChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// The directory's own mode, owner or times set; the kernel reports an entry's too, which changes
// no entry.
constexpr std::uint32_t kAttributes = IN_ATTRIB;
constexpr std::uint32_t kWatchEnded =
    IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_Q_OVERFLOW | IN_IGNORED;

}  // namespace

bool ChangeNotices::Watch(int directoryFd) {
  Stop();
  if (!m_fd.IsOpen()) m_fd = UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!m_fd.IsOpen()) return false;
  // By the descriptor's name, so that the directory watched is the one that is open.
  m_watch = ::inotify_add_watch(m_fd.Get(), DescriptorPath(directoryFd).c_str(),
                                kEntryChanges | kAttributes | kWatchEnded | IN_ONLYDIR);
  return m_watch >= 0;
}

void ChangeNotices::Stop() {
  if (m_watch >= 0) ::inotify_rm_watch(m_fd.Get(), m_watch);
  m_watch = -1;
}

std::optional<std::vector<ChangeNotices::Notice>> ChangeNotices::Take() {
  if (m_watch < 0) return std::nullopt;
  std::vector<Notice> notices;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    ssize_t length = ::read(m_fd.Get(), buffer, sizeof buffer);
    if (length < 0 && errno == EINTR) continue;
    if (length <= 0) break;
    bool drained =
        length < static_cast<ssize_t>(sizeof buffer - sizeof(inotify_event) - NAME_MAX - 1);
    for (ssize_t offset = 0; offset < length;) {
      inotify_event event;
      std::memcpy(&event, buffer + offset, sizeof event);
      const char* name = buffer + offset + sizeof event;
      offset += static_cast<ssize_t>(sizeof event + event.len);
      // A watch stopped earlier may still have notices queued.
      if (event.wd != m_watch && !(event.mask & IN_Q_OVERFLOW)) continue;
      if (event.mask & kWatchEnded) {
        // The kernel has already ended a watch that reports IN_IGNORED.
        if (event.mask & IN_IGNORED) m_watch = -1;
        Stop();
        return std::nullopt;
      }
      if ((event.mask & kAttributes) && event.len != 0) continue;
      std::string named = event.len != 0 ? std::string(name) : std::string();
      notices.push_back({std::move(named), (event.mask & (IN_CREATE | IN_MOVED_TO)) != 0});
    }
    // A read that left room for another notice took every one there was.
    if (drained) break;
  }
  return notices;
}

}  // namespace quavermill
