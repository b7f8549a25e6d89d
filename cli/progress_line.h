#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace quavermill {

// --progress: the files done of all, the bytes written and their rate, on one line of `errors`
// drawn again a few times a second while a batch runs, and cleared at its end. Whatever else the
// batch prints goes through Around, which takes the line away first, so that a -v line or an error
// is never mixed into it, also where standard output and standard error are one terminal.
class ProgressLine {
 public:
  ProgressLine(std::ostream& errors, std::size_t files);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Where the conversions add the bytes they write, from any thread.
  std::atomic<std::int64_t>& Bytes() { return m_bytes; }
  void FileDone() { ++m_done; }
  // Runs `print` with the line taken away, then draws it again.
  void Around(const std::function<void()>& print);

 private:
  std::string Text() const;
  void Draw();
  void Clear();
  void Tick();

  std::ostream& m_errors;
  std::size_t m_files;
  std::atomic<std::size_t> m_done = 0;
  std::atomic<std::int64_t> m_bytes = 0;
  std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
  std::mutex m_mutex;  // the line on the terminal, and the end of the ticks
  std::condition_variable m_ended;
  bool m_ending = false;
  std::size_t m_drawn = 0;  // the width of the line on the terminal, 0 where none is
  std::thread m_ticker;
};

}  // namespace quavermill
