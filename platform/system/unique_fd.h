#pragma once

#include <utility>

namespace quavermill {

// Owns one file descriptor. Close() reports the error that the destructor would have to swallow:
// on some file systems a failed write only shows up there.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : m_fd(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int Get() const { return m_fd; }
  bool IsOpen() const { return m_fd >= 0; }
  bool Close();
  // Hands the descriptor to an owner of another kind (a directory stream), which closes it.
  int Release() { return std::exchange(m_fd, -1); }

 private:
  int m_fd = -1;
};

}  // namespace quavermill
