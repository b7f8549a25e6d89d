/*
 * Turns a parsed request into the settings its batch works from: options are copied, flags are
 * folded into the choices they imply, and a convert command's names are expanded to full paths.
 * The current directory is looked up once and passed to each expansion, so relative names in one
 * batch start from the same place. A name that cannot be expanded stays as an empty value instead
 * of ending the resolution.
 */
#include "resolved_batch.h"

#include "names/paths.h"
#include "platform/directories/current_directory.h"

namespace quavermill {

namespace {

// Each file's full path is found once, for its source identity and for its conversion.
std::vector<std::optional<std::string>> FullPathsOf(DirectorySnapshot& directories,
                                                    const std::vector<std::string>& files,
                                                    const std::optional<std::string>& current) {
  std::vector<std::optional<std::string>> paths;
  paths.reserve(files.size());
  // A name without a path still gets its empty entry, so that paths[i] belongs to files[i].
  for (const std::string& file : files) paths.push_back(FullPathOf(directories, file, current));
  return paths;
}

}  // namespace

std::optional<std::string> FullPathOf(DirectorySnapshot& directories, const std::string& file,
                                      const std::optional<std::string>& current) {
  if (file.empty()) return std::nullopt;
  return ExpandPathFrom(directories, file, current);
}

ResolvedBatch ResolveBatch(DirectorySnapshot& directories, const BatchRequest& request) {
  bool converting = request.action == BatchRequest::Action::Convert;
  ResolvedBatch resolved{
      .converting = converting,
      .files = request.files,
      .fullPaths = {},
      .outputDirectory = request.outputDirectory,
      .fullOutputDirectory = std::nullopt,
      .sampleRate = request.sampleRate,
      .encoding = request.signedSamples ? SampleEncoding::Signed : SampleEncoding::Unsigned,
      .noClobber = request.noClobber,
      .dryRun = request.dryRun,
      .tellsWritten = request.verbose || request.dryRun,
      .progress = request.progress,
      .threads = 1,
  };
  // Any other action leaves with fullPaths empty, so it must not be indexed then.
  if (!converting) return resolved;
  // A dry run writes nothing that threads could share out.
  if (!request.dryRun && request.files.size() >= 2) resolved.threads = request.jobs;
  std::optional<std::string> current = CurrentDirectory();
  resolved.fullPaths = FullPathsOf(directories, request.files, current);
  if (request.outputDirectory) {
    resolved.fullOutputDirectory =
        ExpandPathFrom(directories, *request.outputDirectory + "/", current);
  }
  return resolved;
}

}  // namespace quavermill
