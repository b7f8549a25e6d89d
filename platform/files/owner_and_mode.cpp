/*
 * Copies the replaced file's ownership and mode to a descriptor, trying the group alone if both
 * are refused; failures go unreported.
 */
#include "owner_and_mode.h"

#include <sys/stat.h>
#include <unistd.h>

namespace quavermill {

void KeepOwnerAndMode(FileCalls& calls, int fd, const struct stat& replaced) {
  if (calls.Fchown(fd, replaced.st_uid, replaced.st_gid) != 0) {
    (void)calls.Fchown(fd, static_cast<uid_t>(-1), replaced.st_gid);
  }
  (void)calls.Fchmod(fd, replaced.st_mode & 07777);
}

}  // namespace quavermill
