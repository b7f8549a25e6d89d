#pragma once

#include <sys/types.h>

#include <cstddef>

// Every read and write of a sound file goes through these, so that a test can make one fail or
// come short where the machine would not.
struct FileCalls {
  ssize_t (*read)(int fd, void* buffer, std::size_t count);
  ssize_t (*write)(int fd, const void* buffer, std::size_t count);
};

FileCalls& ActiveFileCalls();
