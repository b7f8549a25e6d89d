#include <optional>
#include <string>

#include "application.h"
#include "platform/directories/current_directory.h"
#include "platform/directories/directory_snapshot.h"

int main(int argc, char** argv) {
  // Started on no file, the window's first listing is of the directory it is started in: reading
  // it while the application and its window are still being made takes that time off the start.
  // A file given makes the first listing its directory's.
  if (std::optional<std::string> current = quavermill::CurrentDirectory(); current && argc == 1) {
    quavermill::StartReadingDirectory(*current);
  }
  return quavermill::RunApplication(argc, argv);
}
