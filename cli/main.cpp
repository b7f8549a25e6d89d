#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <string>
#include <vector>

#include "batch.h"
#include "command_line.h"
#include "platform/files/interrupt_cleanup.h"
#include "platform/system/failure.h"
#include "standard_streams.h"

namespace quavermill {
namespace {

// The program's own output that could not be written is a failure, not a success unseen.
int Printed(std::ostream& output) {
  output.flush();
  if (output) return 0;
  std::cerr << "quavermill-cli: cannot write to standard output: " << ReasonOf(errno) << '\n';
  return 1;
}

struct Dispatch {
  int operator()(const BatchRequest& request) const {
    if (request.toStandardOutput) {
      // As gzip refuses: the bytes of a WAVE file would only garble the terminal.
      if (::isatty(STDOUT_FILENO)) {
        return (*this)(UsageError{"WAVE data not written to a terminal"});
      }
      return ConvertToStandardOutput(request, std::cerr);
    }
    int status = RunBatch(request, std::cout, std::cerr);
    return std::max(status, Printed(std::cout));
  }
  int operator()(const HelpRequest&) const {
    std::cout << Usage();
    return Printed(std::cout);
  }
  int operator()(const VersionRequest&) const {
    std::cout << kVersion;
    return Printed(std::cout);
  }
  int operator()(const UsageError& error) const {
    std::cerr << "quavermill-cli: " << error.reason
              << "\nTry 'quavermill-cli --help' for more information.\n";
    return 2;
  }
};

}  // namespace
}  // namespace quavermill

int main(int argc, char** argv) {
  quavermill::InstallInterruptCleanup();
  // Leaves out the program's name, so that arguments[0] is the command.
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return std::visit(quavermill::Dispatch{}, quavermill::ParseCommandLine(arguments));
}
