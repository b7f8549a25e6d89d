#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace quavermill {

// Every read and write of a sound file, and the creation of the file a conversion writes and the
// reservation of its room, go through these, so that a test can make one fail, come short or
// stall where the machine would not.
int SystemOpen(const char* path, int flags, mode_t mode);
int SystemFallocate(int fd, int mode, off_t offset, off_t length);
ssize_t SystemSplice(int fdIn, loff_t* offsetIn, int fdOut, loff_t* offsetOut, std::size_t count,
                     unsigned flags);

struct FileCalls {
  ssize_t (*read)(int fd, void* buffer, std::size_t count);
  ssize_t (*write)(int fd, const void* buffer, std::size_t count);
  int (*open)(const char* path, int flags, mode_t mode) = &SystemOpen;
  ssize_t (*splice)(int fdIn, loff_t* offsetIn, int fdOut, loff_t* offsetOut, std::size_t count,
                    unsigned flags) = &SystemSplice;
  int (*fallocate)(int fd, int mode, off_t offset, off_t length) = &SystemFallocate;
};

FileCalls& ActiveFileCalls();

}  // namespace quavermill
