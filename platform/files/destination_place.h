#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "file_identity.h"
#include "platform/system/failure.h"

namespace quavermill {

class DirectorySnapshot;

// Where a destination of some path is written, found once for every question asked of it before
// it is created.
struct DestinationPlace {
  std::string entry;  // the entry the path means, found without regard to case, or the new name
  bool exists;        // an entry stands there, a link that leads nowhere included
  // The file written and the one it replaces, links followed; why not where a link may not be
  // followed, or leads to a device, a FIFO or a socket.
  struct Written {
    std::string path;
    bool replacesEntry;  // an entry stands at the path, which only a rename replaces
    std::optional<struct stat> replaced;
  };
  Result<Written> written;
  // What the place was found in, and what the file put there tells of it.
  DirectorySnapshot* directories;

  // The existing file that creating the destination would replace; nothing where it would replace
  // none.
  std::optional<FileIdentity> Replaced() const;
  // The file that opening the entry would read, every link followed; nothing where there is none.
  std::optional<FileIdentity> Reached() const;
};

// Fails where no file of that path can be created: its directory is missing, or it names none.
Result<DestinationPlace> FindDestinationPlace(DirectorySnapshot& directories,
                                              const std::string& path);

}  // namespace quavermill
