#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/batch_conversion.h"

namespace quavermill {

// Threads that prepare a batch's files ahead of their turn, and write the conversions decided for
// them, each as a thread comes free; every write comes back with its outcome, in the order they
// end. A file's preparation asks nothing of the files before it, so that it may be made before
// they are decided: whoever decides it learns which writes had ended by then, and prepares it
// again where a write since could have changed what was found. Each conversion's source is
// closed on the thread that wrote it, closing being a good part of a small file's cost. A thread
// is woken only when it sleeps, and the deciding thread only once what it waits for is there: on
// a virtual machine a wake-up costs as much as writing a small file.
class BatchWorkers {
 public:
  // Nothing for a file that needs no preparation, its outcome known without.
  using Preparation = std::optional<ConversionResult<PreparedConversion>>;
  using Prepare = std::function<Preparation(std::size_t index)>;

  // `files` files, prepared by `prepare`, which may run on any thread.
  BatchWorkers(unsigned threads, const BatchRules& rules, std::size_t files, Prepare prepare);
  ~BatchWorkers();
  BatchWorkers(const BatchWorkers&) = delete;
  BatchWorkers& operator=(const BatchWorkers&) = delete;

  struct Prepared {
    Preparation preparation;
    // How many writes had ended, as the deciding thread counted them, before it was begun.
    std::uint64_t endedBefore;
  };
  // The preparation of the file at `index`, the files taken in order: made ahead on a thread, or
  // here where none has begun it. `ended` is how many writes have ended so far; the files after
  // it are prepared ahead from now on.
  Prepared Take(std::size_t index, std::uint64_t ended);

  struct Written {
    std::size_t index;
    PreparedConversion conversion;
    BatchFileOutcome outcome;
  };
  // The conversion goes to the threads with the next file taken, or as writes are awaited: the
  // deciding thread takes the lock once for both.
  void Write(std::size_t index, PreparedConversion conversion);
  // Waits until `count` writes have ended (or all under way, if fewer), and gives every one that
  // has in `ended`, which it empties first and keeps the room of.
  void Ended(std::size_t count, std::vector<Written>& ended);
  std::size_t UnderWay() const { return m_underWay; }

 private:
  struct Waiting {
    std::size_t index;
    PreparedConversion conversion;
  };
  struct Slot {
    std::uint64_t endedBefore = 0;
    bool ready = false;
    Preparation preparation;
  };
  Slot& SlotOf(std::size_t index) { return m_slots[index % m_slots.size()]; }
  // Lets the files up to the window's end after `index` be prepared; the lock is held.
  void Open(std::size_t index, std::uint64_t ended);
  // The lock is held.
  void HandOverDecided();
  // Wakes a sleeping thread where there is work enough for one more; the lock is held.
  bool WakeWanted() const;
  void Work();

  const BatchRules& m_rules;
  const std::size_t m_files;
  const Prepare m_prepare;
  std::mutex m_mutex;
  std::condition_variable m_toWork;
  std::condition_variable m_ended;
  std::condition_variable m_prepared;
  std::vector<Waiting> m_decided;  // by the deciding thread, not yet handed over
  std::vector<Waiting> m_waiting;
  std::vector<Written> m_written;
  std::vector<Slot> m_slots;        // the files prepared ahead, by index modulo their count
  std::size_t m_opened = 0;         // files that may be prepared: those before it
  std::size_t m_nextToPrepare = 0;  // files begun, here or on a thread: those before it
  std::optional<std::size_t> m_awaitedPrepared;  // the file the deciding thread waits for
  bool m_stopping = false;
  std::size_t m_sleeping = 0;  // threads waiting for work
  std::size_t m_awaited = 0;   // ended writes the deciding thread waits for; none when it does not
  std::size_t m_underWay = 0;  // written to by the deciding thread only
  std::vector<std::thread> m_threads;
};

}  // namespace quavermill
