/*
 * Runs one background thread that reads a directory, waits for a use to end, then offers the
 * target a watch begun after the read. Callers and thread meet through m_stage, which only moves
 * forward and is written under m_lock. The target is called without that lock.
 */
#include "early_read.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/system/unique_fd.h"

namespace quavermill {

EarlyRead::~EarlyRead() {
  // Joining alone could hang, as the thread sleeps until the stage reaches Following.
  AwaitEnded();
  if (m_thread.joinable()) m_thread.join();
}

void EarlyRead::Start(const std::string& path) {
  std::lock_guard lock(m_lock);
  if (m_stage != Stage::NotStarted) return;
  m_stage = Stage::Reading;
  try {
    m_thread = std::thread([this, path] { Run(path); });
  } catch (...) {
    // Nobody needs waking: whoever saw Reading has yet to get the lock, and then finds Ended.
    m_stage = Stage::Ended;
  }
}

void EarlyRead::AwaitRead() {
  if (m_stage.load(std::memory_order_acquire) != Stage::Reading) return;
  std::unique_lock lock(m_lock);
  m_moved.wait(lock, [this] { return m_stage != Stage::Reading; });
}

void EarlyRead::UseEnded() {
  Stage stage = m_stage.load(std::memory_order_acquire);
  if (stage != Stage::NotStarted && stage != Stage::AwaitingUse) return;
  if (!Move(Stage::AwaitingUse, Stage::Following)) Move(Stage::NotStarted, Stage::Ended);
}

void EarlyRead::AwaitEnded() {
  AwaitRead();
  UseEnded();
  AwaitStage(Stage::Ended);
}

void EarlyRead::Run(const std::string& path) {
  std::optional<std::uint64_t> read;
  try {
    read = m_target.ReadBeforeWatch(path);
  } catch (...) {
  }
  // Reached even when the read threw, or uses would block in AwaitRead for good.
  ReadEnded();
  AwaitStage(Stage::Following);
  if (read) Follow(*read);
  FollowEnded();
}

void EarlyRead::Follow(std::uint64_t read) {
  std::optional<std::string> path = m_target.StillUnwatched(read);
  if (!path) return;
  ChangeNotices watch;
  UniqueFd fd(::open(path->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat begun;
  // The state is taken last: before the watch, it would leave a gap where a change shows in
  // neither.
  bool watching = fd.IsOpen() && watch.Watch(fd.Get()) && ::fstat(fd.Get(), &begun) == 0;
  if (!watching || !m_target.TakeOverWatch(read, watch, begun)) watch.Stop();
}

bool EarlyRead::Move(Stage from, Stage to) {
  {
    std::lock_guard lock(m_lock);
    if (m_stage != from) return false;
    m_stage = to;
  }
  m_moved.notify_all();
  return true;
}

void EarlyRead::AwaitStage(Stage reached) {
  std::unique_lock lock(m_lock);
  m_moved.wait(lock, [&] { return m_stage >= reached; });
}

}  // namespace quavermill
