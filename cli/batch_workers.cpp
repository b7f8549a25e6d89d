#include "batch_workers.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace quavermill {

namespace {

// Files prepared ahead per thread: enough that a thread never waits for the next, few enough that
// the sources held open stay well within the descriptors a process has.
constexpr std::size_t kAheadPerThread = 4;
// The work waiting for each thread awake before one more sleeping thread is woken.
constexpr std::size_t kWakeFor = 4;

}  // namespace

BatchWorkers::BatchWorkers(unsigned threads, const BatchRules& rules, std::size_t files,
                           Prepare prepare)
    : m_rules(rules),
      m_files(files),
      m_prepare(std::move(prepare)),
      m_slots(kAheadPerThread * threads) {
  m_opened = std::min(m_slots.size(), m_files);
  m_threads.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) m_threads.emplace_back(&BatchWorkers::Work, this);
}

BatchWorkers::~BatchWorkers() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_toWork.notify_all();
  for (std::thread& thread : m_threads) thread.join();
}

void BatchWorkers::Open(std::size_t index, std::uint64_t ended) {
  std::size_t end = std::min(index + 1 + m_slots.size(), m_files);
  for (; m_opened < end; ++m_opened) SlotOf(m_opened) = {ended, false, std::nullopt};
}

bool BatchWorkers::WakeWanted() const {
  std::size_t work = m_waiting.size() + (m_opened - m_nextToPrepare);
  std::size_t awake = m_threads.size() - m_sleeping;
  // One thread awake keeps the others asleep until there is work for them too.
  return m_sleeping > 0 && work > kWakeFor * awake;
}

BatchWorkers::Prepared BatchWorkers::Take(std::size_t index, std::uint64_t ended) {
  std::unique_lock lock(m_mutex);
  HandOverDecided();
  Slot& slot = SlotOf(index);
  Prepared taken{std::nullopt, slot.endedBefore};
  bool here = m_nextToPrepare <= index;
  if (here) {
    m_nextToPrepare = index + 1;
  } else {
    m_awaitedPrepared = index;
    m_prepared.wait(lock, [&slot] { return slot.ready; });
    m_awaitedPrepared.reset();
    taken.preparation = std::move(slot.preparation);
  }
  Open(index, ended);
  bool wake = WakeWanted();
  lock.unlock();
  if (wake) m_toWork.notify_one();
  if (here) taken.preparation = m_prepare(index);
  return taken;
}

void BatchWorkers::Write(std::size_t index, PreparedConversion conversion) {
  m_decided.push_back({index, std::move(conversion)});
  ++m_underWay;
}

void BatchWorkers::HandOverDecided() {
  m_waiting.insert(m_waiting.end(), std::make_move_iterator(m_decided.begin()),
                   std::make_move_iterator(m_decided.end()));
  m_decided.clear();
}

void BatchWorkers::Ended(std::size_t count, std::vector<Written>& ended) {
  // The writes given back last time are freed before the lock is taken, which the other threads
  // would otherwise wait on meanwhile.
  ended.clear();
  std::unique_lock lock(m_mutex);
  HandOverDecided();
  m_awaited = std::min(count, m_underWay);
  if (m_sleeping > 0 && !m_waiting.empty()) m_toWork.notify_all();
  m_ended.wait(lock, [this] { return m_written.size() >= m_awaited; });
  m_awaited = 0;
  ended.swap(m_written);
  m_underWay -= ended.size();
}

// Writes come first: each ends a file that the deciding thread has already passed, and it waits
// for them once many are under way. They are taken last first, as the order they end in tells
// nothing, so that the queues keep their room and nothing is allocated while the lock is held.
void BatchWorkers::Work() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    if (!m_waiting.empty()) {
      Waiting waiting = std::move(m_waiting.back());
      m_waiting.pop_back();
      lock.unlock();
      BatchFileOutcome outcome = WriteBatchFile(waiting.conversion, m_rules);
      waiting.conversion.sound.reset();
      lock.lock();
      m_written.push_back({waiting.index, std::move(waiting.conversion), std::move(outcome)});
      if (m_awaited > 0 && m_written.size() >= m_awaited) m_ended.notify_one();
    } else if (m_nextToPrepare < m_opened) {
      std::size_t index = m_nextToPrepare++;
      lock.unlock();
      Preparation preparation = m_prepare(index);
      lock.lock();
      Slot& slot = SlotOf(index);
      slot.preparation = std::move(preparation);
      slot.ready = true;
      if (m_awaitedPrepared == index) m_prepared.notify_one();
    } else if (m_stopping) {
      return;
    } else {
      ++m_sleeping;
      m_toWork.wait(lock);
      --m_sleeping;
    }
  }
}

}  // namespace quavermill
