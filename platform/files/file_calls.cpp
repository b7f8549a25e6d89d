/*
 * Callers fetch one process-wide table by reference for each call, so an entry replaced in it
 * takes effect from the next call on.
 */
#include "file_calls.h"

#include <fcntl.h>
#include <unistd.h>

namespace quavermill {

int SystemOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

int SystemFallocate(int fd, int mode, off_t offset, off_t length) {
  return ::fallocate(fd, mode, offset, length);
}

ssize_t SystemSplice(int fdIn, loff_t* offsetIn, int fdOut, loff_t* offsetOut, std::size_t count,
                     unsigned flags) {
  return ::splice(fdIn, offsetIn, fdOut, offsetOut, count, flags);
}

FileCalls& ActiveFileCalls() {
  // The three entries not given here keep the struct's defaults.
  static FileCalls calls{&::read, &::write};
  return calls;
}

}  // namespace quavermill
