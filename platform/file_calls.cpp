/*
 * Hands all callers one mutable table, so a swapped pointer redirects later calls.
 */
#include "file_calls.h"

#include <fcntl.h>
#include <unistd.h>

int SystemOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

FileCalls& ActiveFileCalls() {
  static FileCalls calls{&::read, &::write};
  return calls;
}
