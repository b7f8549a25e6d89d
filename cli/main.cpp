#include <iostream>
#include <string>
#include <vector>

#include "batch.h"
#include "command_line.h"

namespace {

struct Dispatch {
  int operator()(const BatchRequest& request) const { return RunBatch(request, std::cerr); }
  int operator()(const HelpRequest&) const {
    std::cout << kUsage;
    return 0;
  }
  int operator()(const VersionRequest&) const {
    std::cout << "quavermill-cli " << QUAVERMILL_VERSION << '\n';
    return 0;
  }
  int operator()(const UsageError& error) const {
    std::cerr << "quavermill-cli: " << error.reason << " (see quavermill-cli --help)\n";
    return 2;
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return std::visit(Dispatch{}, ParseCommandLine(arguments));
}
