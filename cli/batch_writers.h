#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/batch_conversion.h"

namespace quavermill {

// Threads that write a batch's decided conversions, each as a thread comes free, and hand back
// every one with its outcome, in the order they end. Each conversion's source is closed on the
// thread that wrote it, closing being a good part of a small file's cost.
class BatchWriters {
 public:
  BatchWriters(unsigned threads, const BatchRules& rules);
  ~BatchWriters();
  BatchWriters(const BatchWriters&) = delete;
  BatchWriters& operator=(const BatchWriters&) = delete;

  struct Written {
    std::size_t index;
    PreparedConversion conversion;
    BatchFileOutcome outcome;
  };

  void Write(std::size_t index, PreparedConversion conversion);
  // Waits for a write to end. Only while one is under way.
  Written Next();
  std::size_t UnderWay() const { return m_underWay; }

 private:
  struct Waiting {
    std::size_t index;
    PreparedConversion conversion;
  };
  void Work();

  const BatchRules& m_rules;
  std::mutex m_mutex;
  std::condition_variable m_toWrite;
  std::condition_variable m_ended;
  std::deque<Waiting> m_waiting;
  std::deque<Written> m_written;
  bool m_stopping = false;
  std::size_t m_underWay = 0;  // written to by the deciding thread only
  std::vector<std::thread> m_threads;
};

}  // namespace quavermill
