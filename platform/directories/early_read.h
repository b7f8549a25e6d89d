#pragma once

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "change_notices.h"

namespace quavermill {

// What the early read asks of the snapshot that it reads for, each under the snapshot's own lock.
class EarlyReadTarget {
 public:
  // Reads the directory as a use would, but where its times have settled, without its watch: the
  // number of that read where it is kept unwatched for the watch to follow; nothing where no watch
  // is to.
  virtual std::optional<std::uint64_t> ReadBeforeWatch(const std::string& path) = 0;
  // The directory of that read while it is still kept as it was read; nothing once it is not.
  virtual std::optional<std::string> StillUnwatched(std::uint64_t read) = 0;
  // Takes the watch begun after that read, `begun` being the directory's state once it had, where
  // the read is still kept and the directory is as it was read: then the watch is the read's as
  // if it had been begun before it. False where it is not taken.
  virtual bool TakeOverWatch(std::uint64_t read, ChangeNotices& watch,
                             const struct stat& begun) = 0;

 protected:
  ~EarlyReadTarget() = default;
};

// A directory read in the background, so that the window's first listing need not wait for all
// of it, and the watch that takes over from that read. The kernel's watch of a directory marks each
// of its entries that it holds in memory (some milliseconds for 100,000), and holds back every
// look-up of a path through the directory meanwhile: a settled directory is read first, kept by its
// times, and watched only once the first use has looked at it. Each change since the read has
// moved the directory's times, and each from the watch on comes as a notice: with the times as
// they were once the watch has begun, the read is the directory, and stays so as any read watched
// from before it. The watch is begun without the snapshot's lock, which the listings want
// meanwhile: only the early read's thread has it until it takes over.
//
// Its stages, in order, each move named:
//   NotStarted --Start--> Reading --ReadEnded--> AwaitingUse --UseEnded--> Following
//   Following --FollowEnded--> Ended, and NotStarted --UseEnded--> Ended: a first use without an
//   early read leaves none to begin; a thread that cannot be had leaves Reading for Ended at once.
class EarlyRead {
 public:
  explicit EarlyRead(EarlyReadTarget& target) : m_target(target) {}
  // Ends as AwaitEnded does, the thread joined.
  ~EarlyRead();
  EarlyRead(const EarlyRead&) = delete;
  EarlyRead& operator=(const EarlyRead&) = delete;

  // Begins the read on a thread of its own, before the snapshot's first use; later calls do
  // nothing. Short of memory or threads, the use that wanted this read makes it itself.
  void Start(const std::string& path);
  // A use waits for the read to end before it takes the snapshot's lock: its answer is then the
  // read's, kept by the same rules as any.
  void AwaitRead();
  // A use has looked at the directory, its lock let go: the watch may begin.
  void UseEnded();
  // Waits for the read and the watch that follows it to end, the watch not waiting for a use.
  void AwaitEnded();

 private:
  enum class Stage { NotStarted, Reading, AwaitingUse, Following, Ended };

  void Run(const std::string& path);
  void ReadEnded() { Move(Stage::Reading, Stage::AwaitingUse); }
  void Follow(std::uint64_t read);
  void FollowEnded() { Move(Stage::Following, Stage::Ended); }
  // Moves from `from` to `to`, and tells whoever waits; false where the stage is not `from`.
  bool Move(Stage from, Stage to);
  void AwaitStage(Stage reached);

  EarlyReadTarget& m_target;
  std::mutex m_lock;
  std::condition_variable m_moved;
  // Set under the lock; read without it first, as every use of a batch's threads asks it and most
  // snapshots never read early.
  std::atomic<Stage> m_stage = Stage::NotStarted;
  std::thread m_thread;
};

}  // namespace quavermill
