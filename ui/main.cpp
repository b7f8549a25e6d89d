#include <optional>
#include <string>

#include "application.h"
#include "platform/directories/current_directory.h"
#include "platform/directories/directory_snapshot.h"

int main(int argc, char** argv) {
  // Started on no file, the window's first listing is of the directory it is started in: reading
  // it while the application and its window are still being made takes that time off the start.
  // A file given makes the first listing its directory's.
  auto directories = std::make_unique<quavermill::DirectorySnapshot>();
  if (std::optional<std::string> current = quavermill::CurrentDirectory(); current && argc == 1) {
    directories->StartReading(*current);
  }
  return quavermill::RunApplication(argc, argv, std::move(directories));
}
