#include "batch_writers.h"

#include <utility>

namespace quavermill {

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
  {
    std::lock_guard lock(m_mutex);
    m_waiting.push_back({index, std::move(conversion)});
  }
  ++m_underWay;
  m_toWrite.notify_one();
}

BatchWriters::Written BatchWriters::Next() {
  std::unique_lock lock(m_mutex);
  m_ended.wait(lock, [this] { return !m_written.empty(); });
  Written written = std::move(m_written.front());
  m_written.pop_front();
  --m_underWay;
  return written;
}

void BatchWriters::Work() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_toWrite.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
    if (m_waiting.empty()) return;
    Waiting waiting = std::move(m_waiting.front());
    m_waiting.pop_front();
    lock.unlock();
    BatchFileOutcome outcome = WriteBatchFile(waiting.conversion, m_rules);
    waiting.conversion.sound.reset();
    lock.lock();
    m_written.push_back({waiting.index, std::move(waiting.conversion), std::move(outcome)});
    m_ended.notify_one();
  }
}

}  // namespace quavermill
