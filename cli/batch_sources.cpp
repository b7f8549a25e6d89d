/*
 * Records which existing files a batch names, so that a write about to replace one can be refused
 * with the name the user typed. The look-ups are spread over threads; their results are then noted
 * on the calling thread in the order of the files. A later query tries the file's identity first,
 * then its folded path.
 */
#include "batch_sources.h"

#include <algorithm>
#include <thread>

#include "platform/directories/case_folding.h"
#include "platform/directories/directory_snapshot.h"

namespace quavermill {

namespace {

// Each thread takes a run of files, so that the look-ups in one directory stay together.
std::vector<std::optional<ExistingFile>> FindAll(
    DirectorySnapshot& directories, const std::vector<std::optional<std::string>>& fullPaths,
    unsigned threads) {
  std::vector<std::optional<ExistingFile>> found(fullPaths.size());
  auto findRun = [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      // Each slot is written by one thread alone, so no lock is needed; a file without a full path
      // keeps an empty slot.
      if (fullPaths[i]) found[i] = FindExistingFile(directories, *fullPaths[i]);
    }
  };
  // Rounded up, so 10 files on 4 threads make runs of 3, 3, 3 and 1, the first done by the caller.
  // `threads` must not be 0.
  std::size_t run = (fullPaths.size() + threads - 1) / threads;
  std::vector<std::thread> helpers;
  for (std::size_t begin = run; begin < fullPaths.size(); begin += run) {
    helpers.emplace_back(findRun, begin, std::min(begin + run, fullPaths.size()));
  }
  findRun(0, std::min(run, fullPaths.size()));
  for (std::thread& helper : helpers) helper.join();
  return found;
}

}  // namespace

void BatchSources::Add(DirectorySnapshot& directories, const std::vector<std::string>& named,
                       const std::vector<std::optional<std::string>>& fullPaths, unsigned threads) {
  std::vector<std::optional<ExistingFile>> found = FindAll(directories, fullPaths, threads);
  // Going by index pairs each result with its typed name and keeps the first name first, whichever
  // thread finished sooner.
  for (std::size_t i = 0; i < found.size(); ++i) Add(directories, named[i], std::move(found[i]));
}

void BatchSources::Add(DirectorySnapshot& directories, std::string_view named,
                       std::optional<ExistingFile> file) {
  if (!file) return;
  // A file named twice is reported by its first name.
  m_named.try_emplace(file->identity, named);
  if (std::optional<std::string> folded = FoldedPathOf(directories, file->path)) {
    m_namedByFoldedPath.try_emplace(std::move(*folded), named);
  }
}

std::optional<std::string_view> BatchSources::ReplacedBy(DirectorySnapshot& directories,
                                                         const FileIdentity& replaced,
                                                         const std::string& writtenPath) {
  if (auto found = m_named.find(replaced); found != m_named.end()) return found->second;
  // Another spelling may carry another identity, so a miss above does not settle it.
  std::optional<std::string> folded = FoldedPathOf(directories, writtenPath);
  if (!folded) return std::nullopt;
  auto found = m_namedByFoldedPath.find(*folded);
  if (found == m_namedByFoldedPath.end()) return std::nullopt;
  return found->second;
}

}  // namespace quavermill
