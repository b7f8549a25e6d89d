#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "engine/sample_encoding.h"

namespace quavermill {

class DirectorySnapshot;

// A batch's request as its files read it, resolved once before the first of them: a convert
// command's names are expanded against the current directory found once, so that a source later
// in the batch is as safe as one already converted.
struct ResolvedBatch {
  bool converting;
  const std::vector<std::string>& files;  // as typed; the request's
  // A convert command's, one for each file; nothing where a name has none. A played file is found
  // as its turn comes.
  std::vector<std::optional<std::string>> fullPaths;
  std::optional<std::string> outputDirectory;  // --output, as typed
  // Nothing where it could not be expanded, and then each file fails as it would alone.
  std::optional<std::string> fullOutputDirectory;
  std::int32_t sampleRate;
  SampleEncoding encoding;
  bool noClobber;
  bool dryRun;
  bool tellsWritten;  // --verbose, or a dry run: each file written is told
  bool progress;
  unsigned threads;  // that write; 1 where the batch runs on its own thread alone

  bool OutputDirectoryUnreachable() const { return outputDirectory && !fullOutputDirectory; }
};

// The request must outlive what it resolves to.
ResolvedBatch ResolveBatch(DirectorySnapshot& directories, const BatchRequest& request);

// An empty FILE names no file, as the system has it, where an empty path names the current
// directory.
std::optional<std::string> FullPathOf(DirectorySnapshot& directories, const std::string& file,
                                      const std::optional<std::string>& current);

}  // namespace quavermill
