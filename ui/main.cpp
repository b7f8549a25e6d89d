#include <optional>
#include <string>

#include "application.h"
#include "platform/current_directory.h"
#include "platform/directory_snapshot.h"

int main(int argc, char** argv) {
  // The window's first listing is of the directory it is started in: reading it while the
  // application and its window are still being made takes that time off the start.
  if (std::optional<std::string> current = CurrentDirectory()) StartReadingDirectory(*current);
  return RunApplication(argc, argv);
}
