#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quavermill {

namespace model {

struct CliOutcome {
  bool ended = false;  // false: it was still running when its time was up, and was killed
  int status = -1;     // as a shell reports it: 128 and the signal for a program a signal ended
  std::string out;
  std::string err;
};

// Runs `program` with `arguments` in `directory` under `umask`, as a shell would start it, its
// output caught in files under `logs`.
CliOutcome RunCli(const std::string& program, const std::filesystem::path& directory,
                  const std::vector<std::string>& arguments, mode_t umask,
                  const std::filesystem::path& logs);

}  // namespace model

}  // namespace quavermill
