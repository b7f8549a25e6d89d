#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/batch_conversion.h"
#include "engine/prepared_conversion.h"
#include "platform/files/file_identity.h"

namespace quavermill {

class DirectorySnapshot;

// The outputs of one convert command, each with the source it is made from, as the system tells
// files apart: by identity, and where a directory folds case and may number each spelling on its
// own, by folded path. A FILE that names a source already converted into the same output (by
// another spelling, "./", or a link to its directory) is not converted again, as cp copies a
// source named twice once; another name of the file (a hard link, a link to it) makes another
// output and is converted. A run that writes nothing notes what it would have written, since a
// later FILE would find it there.
class BatchOutputs {
 public:
  // The outputs' directories are looked up through the batch's snapshot.
  explicit BatchOutputs(DirectorySnapshot& directories) : m_snapshot(directories) {}

  // Whether an earlier FILE named the same source, opened as `source` from `sourcePath`, for the
  // same destination; otherwise the pair is noted for the FILEs after it.
  bool Repeats(const FileIdentity& source, const std::string& sourcePath,
               const std::string& destination);

  // The destination was written (or would be, in a dry run), and whether an earlier FILE wrote
  // it, by any name that the directory takes for it.
  void NoteWritten(const std::string& destination, std::int64_t length);
  bool Written(const std::string& destination);
  // For a run that writes nothing: the output that would stand at the path.
  std::optional<PlannedOutput> Planned(const std::string& path);

  // Writes on other threads, each known by its output's names and the file it replaces, from
  // the moment it is decided until every file still to be decided was prepared after it ended, so
  // that a later file whose look-ups one of them could have changed is prepared again.
  void NoteUnderWay(const PreparedConversion& conversion);
  void NoteEnded(const PreparedConversion& conversion);
  // How many of them have ended.
  std::uint64_t EndedCount() const { return m_endedCount; }
  // Whether one that had not ended before `endedBefore` of them had (as the file's preparation
  // began) could have changed what preparing a file from `sourcePath` found: its source, or its
  // output's place, may be a file written, by a name the resolver would take for it, or the file
  // replaced; a source not found, or a link at the output that leads nowhere, may lead to one
  // not written before. Asked of the files in their order.
  bool UnseenAffects(const std::string& sourcePath,
                     const ConversionResult<PreparedConversion>& prepared,
                     std::uint64_t endedBefore);

 private:
  std::string KeyOf(const FileIdentity& identity, const std::string& path);
  // The destination's directory as a file, and its name; nothing where the directory is missing.
  std::optional<std::string> DestinationKey(const std::string& destination);
  // The number given to the directory as a file, "/" after it; nothing where it is missing.
  std::optional<std::string> DirectoryNumberOf(const std::string& directory);
  // The names that the resolver might take for one another: case ignored, and every run of bytes
  // outside ASCII alike, as a directory that folds case in full may take them for one.
  std::optional<std::string> LooseKey(const std::string& path);
  std::vector<std::string> UnderWayKeys(const PreparedConversion& conversion);

  DirectorySnapshot& m_snapshot;
  std::unordered_set<std::string> m_pairs;
  std::unordered_map<std::string, PlannedOutput> m_written;
  // Each output stands for a file numbered on device 0, which no mounted file system has.
  ino_t m_planned = 0;
  std::unordered_map<std::string, std::optional<std::string>> m_directories;  // by spelling
  const std::pair<const std::string, std::optional<std::string>>* m_lastDirectory = nullptr;
  std::unordered_map<std::string, std::size_t> m_directoryNumbers;  // by the directory's key
  // Forgets the writes that the file now decided, and so every file after it, was prepared after.
  void ForgetSeenBy(std::uint64_t endedBefore);

  struct Unseen {
    std::vector<std::string> keys;
    std::optional<FileIdentity> replaced;
  };
  std::unordered_multiset<std::string> m_unseen;
  std::unordered_multiset<FileIdentity, FileIdentityHash> m_unseenReplacing;
  std::size_t m_unseenWrites = 0;
  std::uint64_t m_endedCount = 0;
  std::deque<Unseen> m_endedUnseen;  // in the order they ended
};

}  // namespace quavermill
