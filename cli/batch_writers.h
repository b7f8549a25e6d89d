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
// thread that wrote it, closing being a good part of a small file's cost. A thread is woken only
// when it sleeps, and the deciding thread only once as many have ended as it waits for: on a
// virtual machine a wake-up costs as much as writing a small file.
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
  // Waits until `count` writes have ended (or all under way, if fewer), and gives every one that
  // has.
  std::deque<Written> Ended(std::size_t count);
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
  std::size_t m_sleeping = 0;  // writers waiting for a conversion
  std::size_t m_awaited = 0;   // ended writes the deciding thread waits for; none when it does not
  std::size_t m_underWay = 0;  // written to by the deciding thread only
  std::vector<std::thread> m_threads;
};

}  // namespace quavermill
