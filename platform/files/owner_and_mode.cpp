/*
 * Tries owner and group together, then the group alone, and sets the permission bits last either
 * way.
 */
#include "owner_and_mode.h"

#include <sys/stat.h>
#include <unistd.h>

namespace quavermill {

void KeepOwnerAndMode(int fd, const struct stat& replaced) {
  if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0) {
    (void)!::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid);
  }
  ::fchmod(fd, replaced.st_mode & 07777);
}

}  // namespace quavermill
