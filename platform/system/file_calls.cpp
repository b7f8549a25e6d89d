/*
 * Forwards each operation to the matching Linux call and hands back its result with errno
 * untouched. Nothing is retried or completed here, so an interrupted call or a short count reaches
 * the caller as it is. The methods hold no state of their own, and threads can share the one
 * object that SystemFileCalls gives.
 */
#include "file_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace quavermill {

// Search permission on the directory is what reaching a descriptor's entry by name needs. Only the
// first member is given, so linkingByDescriptor keeps its default, true.
FileCalls::FileCalls() : m_allowed{::access("/proc/self/fd", X_OK) == 0} {}

ssize_t FileCalls::Read(int fd, void* buffer, std::size_t count) {
  return ::read(fd, buffer, count);
}

ssize_t FileCalls::Write(int fd, const void* buffer, std::size_t count) {
  return ::write(fd, buffer, count);
}

ssize_t FileCalls::Splice(int fdIn, loff_t* offsetIn, int fdOut, loff_t* offsetOut,
                          std::size_t count, unsigned flags) {
  return ::splice(fdIn, offsetIn, fdOut, offsetOut, count, flags);
}

int FileCalls::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

int FileCalls::OpenAt(int directoryFd, const char* name, int flags) {
  return ::openat(directoryFd, name, flags);
}

int FileCalls::Fallocate(int fd, int mode, off_t offset, off_t length) {
  return ::fallocate(fd, mode, offset, length);
}

int FileCalls::Close(int fd) { return ::close(fd); }

int FileCalls::Fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }

int FileCalls::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int FileCalls::LinkAt(int fromDirectoryFd, const char* from, int toDirectoryFd, const char* to,
                      int flags) {
  return ::linkat(fromDirectoryFd, from, toDirectoryFd, to, flags);
}

// Relative paths start from the current directory.
int FileCalls::RenameAt(const char* from, const char* to, unsigned flags) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
}

int FileCalls::UnlinkAt(int directoryFd, const char* name, int flags) {
  return ::unlinkat(directoryFd, name, flags);
}

FileCalls& SystemFileCalls() {
  // Built on the first call, even when threads race to it, so /proc is probed once for this
  // object.
  static FileCalls calls;
  return calls;
}

}  // namespace quavermill
