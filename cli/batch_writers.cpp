/*
 * Runs decided conversions on a fixed set of threads and gathers the outcomes for one deciding
 * thread. A conversion goes from the waiting queue to a thread, which writes it with the lock
 * released, then to the written queue, which the deciding thread empties in one swap. The mutex
 * guards both queues and the sleeping count.
 */
#include "batch_writers.h"

#include <algorithm>
#include <utility>

namespace quavermill {

namespace {

// The conversions waiting for which one more sleeping thread is woken.
constexpr std::size_t kWakeFor = 4;

}  // namespace

BatchWriters::BatchWriters(unsigned threads, const BatchRules& rules) : m_rules(rules) {
  m_threads.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) m_threads.emplace_back(&BatchWriters::Work, this);
}

BatchWriters::~BatchWriters() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_toWrite.notify_all();
  for (std::thread& thread : m_threads) thread.join();
}

void BatchWriters::Write(std::size_t index, PreparedConversion conversion) {
  bool wake;
  {
    std::lock_guard lock(m_mutex);
    m_waiting.push_back({index, std::move(conversion)});
    // One thread awake keeps the others asleep until there is work for them too.
    wake = m_sleeping == m_threads.size() || (m_sleeping > 0 && m_waiting.size() >= kWakeFor);
  }
  ++m_underWay;
  if (wake) m_toWrite.notify_one();
}

std::deque<BatchWriters::Written> BatchWriters::Ended(std::size_t count) {
  std::unique_lock lock(m_mutex);
  // Capped at what is under way, as a larger count would never be reached: asked for 10 with 3
  // under way, it waits for 3.
  m_awaited = std::min(count, m_underWay);
  // Write may have left a few conversions queued while threads sleep, so these are woken before
  // this thread blocks.
  if (m_sleeping > 0 && !m_waiting.empty()) m_toWrite.notify_all();
  m_ended.wait(lock, [this] { return m_written.size() >= m_awaited; });
  m_awaited = 0;
  std::deque<Written> ended;
  ended.swap(m_written);
  m_underWay -= ended.size();
  return ended;
}

void BatchWriters::Work() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    ++m_sleeping;
    m_toWrite.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
    --m_sleeping;
    // Empty here only when stopping, so conversions still queued at destruction are written before
    // the threads end.
    if (m_waiting.empty()) return;
    Waiting waiting = std::move(m_waiting.front());
    m_waiting.pop_front();
    lock.unlock();
    BatchFileOutcome outcome = WriteBatchFile(waiting.conversion, m_rules);
    waiting.conversion.sound.reset();
    lock.lock();
    m_written.push_back({waiting.index, std::move(waiting.conversion), std::move(outcome)});
    if (m_awaited > 0 && m_written.size() >= m_awaited) m_ended.notify_one();
  }
}

}  // namespace quavermill
