#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>

namespace quavermill {

// The system calls by which a conversion reads its source and makes, writes, owns, links, renames,
// removes and closes its output: the machine's own, or a test's that makes one of them fail, come
// short or stall where the machine would not. One object serves every thread of a batch at once.
// Each call answers as the system's does: -1 and errno on failure.
class FileCalls {
 public:
  FileCalls();
  virtual ~FileCalls() = default;
  FileCalls(const FileCalls&) = delete;
  FileCalls& operator=(const FileCalls&) = delete;

  // What these calls were found to allow, learned once for every thread that shares them.
  struct Allowed {
    // An unnamed file can be named through /proc, where linking it by its descriptor alone takes a
    // privilege.
    bool namingThroughProc;
    // Linking by the descriptor alone, until a link is refused for want of that privilege.
    std::atomic<bool> linkingByDescriptor = true;
  };
  Allowed& Allows() { return m_allowed; }

  virtual ssize_t Read(int fd, void* buffer, std::size_t count);
  virtual ssize_t Write(int fd, const void* buffer, std::size_t count);
  virtual ssize_t Splice(int fdIn, loff_t* offsetIn, int fdOut, loff_t* offsetOut,
                         std::size_t count, unsigned flags);
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual int OpenAt(int directoryFd, const char* name, int flags);
  virtual int Fallocate(int fd, int mode, off_t offset, off_t length);
  virtual int Close(int fd);
  virtual int Fchown(int fd, uid_t owner, gid_t group);
  virtual int Fchmod(int fd, mode_t mode);
  virtual int LinkAt(int fromDirectoryFd, const char* from, int toDirectoryFd, const char* to,
                     int flags);
  // Both replace whatever stands at `to`, or with RENAME_NOREPLACE in `flags` nothing.
  virtual int RenameAt(const char* from, const char* to, unsigned flags);
  virtual int UnlinkAt(int directoryFd, const char* name, int flags);

 private:
  Allowed m_allowed;
};

// The machine's own calls, which keep no state.
FileCalls& SystemFileCalls();

}  // namespace quavermill
