#include "unique_fd.h"

#include <unistd.h>

namespace quavermill {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    Close();
    m_fd = std::exchange(other.m_fd, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() { Close(); }

bool UniqueFd::Close() {
  if (m_fd < 0) return true;
  // Linux releases the descriptor even when close fails, so it must never be retried.
  return ::close(std::exchange(m_fd, -1)) == 0;
}

}  // namespace quavermill
