#include "progress_line.h"

#include <cstdio>

namespace quavermill {

namespace {

// Often enough to be seen to move, seldom enough to cost a batch of small files nothing.
constexpr std::chrono::milliseconds kTick{200};

// Bytes as du -h and ls -lh give them, in powers of 1024, with one decimal.
std::string Amount(double bytes) {
  const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  std::size_t unit = 0;
  while (bytes >= 1024 && unit + 1 < std::size(units)) {
    bytes /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
  return text;
}

}  // namespace

ProgressLine::ProgressLine(std::ostream& errors, std::size_t files)
    : m_errors(errors), m_files(files) {
  std::lock_guard lock(m_mutex);
  Draw();
  m_ticker = std::thread([this] { Tick(); });
}

ProgressLine::~ProgressLine() {
  {
    std::lock_guard lock(m_mutex);
    m_ending = true;
  }
  m_ended.notify_one();
  m_ticker.join();
  Clear();
  m_errors.flush();
}

void ProgressLine::Around(const std::function<void()>& print) {
  std::lock_guard lock(m_mutex);
  Clear();
  print();
  Draw();
}

std::string ProgressLine::Text() const {
  std::int64_t bytes = m_bytes;
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
  double rate = seconds > 0 ? static_cast<double>(bytes) / seconds : 0;
  return std::to_string(m_done) + "/" + std::to_string(m_files) + " files, " +
         Amount(static_cast<double>(bytes)) + ", " + Amount(rate) + "/s";
}

// Drawn over the line before, spaces covering what is left of a longer one: no terminal's own
// codes, so that a log that takes standard error reads the same.
void ProgressLine::Draw() {
  std::string text = Text();
  if (text.size() < m_drawn) text.append(m_drawn - text.size(), ' ');
  m_errors << '\r' << text << std::flush;
  m_drawn = text.size();
}

void ProgressLine::Clear() {
  if (m_drawn == 0) return;
  m_errors << '\r' << std::string(m_drawn, ' ') << '\r' << std::flush;
  m_drawn = 0;
}

void ProgressLine::Tick() {
  std::unique_lock lock(m_mutex);
  while (!m_ended.wait_for(lock, kTick, [this] { return m_ending; })) Draw();
}

}  // namespace quavermill
