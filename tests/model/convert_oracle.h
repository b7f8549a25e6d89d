#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/tree.h"

namespace quavermill {

namespace model {

// What one `quavermill-cli convert` is asked to do, whatever the spelling of its options.
struct ConvertCommand {
  std::vector<std::string> files = {};
  std::uint32_t rate = 22000;
  bool signedSamples = false;
  bool noClobber = false;
  std::optional<std::string> outputDirectory = {};
};

// Who runs the command: what its new files are made as, and whether permission bits stop it.
struct Runner {
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t umask = 022;
  bool root = false;
};

// What the file system under the tree keeps of what a command does.
struct FileSystem {
  // Every spelling of a name opens the one entry, so no two entries of a directory fold alike,
  // and a file renamed over an entry leaves it spelled as the name it was renamed to.
  bool caseless = false;
  // Links, FIFOs, hard links, modes and owners. Where they are not kept, every file shows the
  // same mode and owner, whoever made it and under whatever umask.
  bool unixEntries = true;
  mode_t fileMode = 0;
  uid_t fileOwner = 0;
  gid_t fileGroup = 0;
};

// A line the command must print on standard error: "quavermill-cli: FILE: message", or for a line
// that names its files itself, "quavermill-cli: message".
struct ExpectedLine {
  std::string file;
  std::string message;
  bool exact = true;    // otherwise the message only begins so
  bool caused = false;  // the message is followed by ": " and the system's cause, which may vary
  bool ofTheCommand = false;
  std::string ending = {};  // where the message only begins so, how the line ends
};

struct Prediction {
  Tree after;
  int status = 0;
  std::vector<ExpectedLine> lines;
};

// A command whose outcome the model cannot decide, and why; such commands are not run.
struct Unsure {
  std::string reason;
};

// What `convert` may leave in the tree under `root` when run with `root` as its current directory.
std::variant<Prediction, Unsure> PredictConvert(const Tree& before, const std::string& root,
                                                const ConvertCommand& command, const Runner& runner,
                                                const FileSystem& fileSystem);

// The name a source called `name` converts into, before the same-name guard.
std::string OutputName(const std::string& name);
// The name the same-name guard gives instead of `outputName`.
std::string GuardName(const std::string& outputName);
bool SameIgnoringCase(const std::string& a, const std::string& b);
// The entry of a directory that a name finds: spelled exactly, else the first in byte order that
// matches ignoring ASCII case.
std::optional<std::string> FindEntry(const Tree& tree, const std::string& directory,
                                     const std::string& name);

}  // namespace model

}  // namespace quavermill
