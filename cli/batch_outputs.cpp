#include "batch_outputs.h"

#include "platform/directories/case_folding.h"
#include "platform/directories/directory_snapshot.h"
#include "platform/text/ascii_case.h"
#include "platform/text/path_parts.h"

namespace quavermill {

std::string BatchOutputs::KeyOf(const FileIdentity& identity, const std::string& path) {
  if (std::optional<std::string> folded = FoldedPathOf(m_snapshot, path)) return "F" + *folded;
  // Built piece by piece: GCC 12 at -O3 takes "x" + a temporary string for an overlapping copy.
  return std::string("I")
      .append(std::to_string(identity.device))
      .append(":")
      .append(std::to_string(identity.inode));
}

// A batch asks for the keys of the same directory many times for each file: the last one asked is
// known without a look-up, and each key, the directory's number and the name, is short enough to
// be kept inside its string rather than on the heap.
std::optional<std::string> BatchOutputs::DestinationKey(const std::string& destination) {
  std::string_view name = NameOf(destination);
  std::string_view directory(destination.data(), destination.size() - name.size());
  if (!m_lastDirectory || directory != m_lastDirectory->first) {
    auto known = m_directories.find(std::string(directory));
    if (known == m_directories.end()) {
      known = m_directories.emplace(directory, DirectoryNumberOf(std::string(directory))).first;
    }
    m_lastDirectory = &*known;
  }
  const std::optional<std::string>& number = m_lastDirectory->second;
  if (!number) return std::nullopt;
  return std::string(*number).append(name);
}

std::optional<std::string> BatchOutputs::DirectoryNumberOf(const std::string& directory) {
  std::optional<ExistingFile> found = FindExistingFile(m_snapshot, PathOrDot(directory));
  if (!found) return std::nullopt;
  std::string key = KeyOf(found->identity, WithoutTrailingSlashes(found->path));
  auto numbered = m_directoryNumbers.emplace(std::move(key), m_directoryNumbers.size()).first;
  return std::to_string(numbered->second).append("/");
}

bool BatchOutputs::Repeats(const FileIdentity& source, const std::string& sourcePath,
                           const std::string& destination) {
  std::optional<std::string> output = DestinationKey(destination);
  if (!output) return false;
  // insert gives false in second for a pair already held, so one call both tests and notes it.
  return !m_pairs.insert(KeyOf(source, sourcePath) + "\n" + *output).second;
}

void BatchOutputs::NoteWritten(const std::string& destination, std::int64_t length) {
  std::optional<std::string> key = DestinationKey(destination);
  if (!key) return;
  // Its names are one output: the file it is found by stays the same.
  if (auto noted = m_written.find(*key); noted != m_written.end()) {
    noted->second.length = length;
    return;
  }
  m_written.emplace(std::move(*key), PlannedOutput{{0, ++m_planned}, length});
}

std::optional<PlannedOutput> BatchOutputs::Planned(const std::string& path) {
  std::optional<std::string> key = DestinationKey(path);
  if (!key) return std::nullopt;
  auto noted = m_written.find(*key);
  // Where no entry answers to the name, it would find the new output in any case; the outputs'
  // own names are in upper case.
  if (noted == m_written.end() && !FindExistingFile(m_snapshot, path)) {
    key = DestinationKey(DirectoryOf(path) + UpperCaseAscii(std::string(NameOf(path))));
    noted = m_written.find(*key);
  }
  if (noted == m_written.end()) return std::nullopt;
  return noted->second;
}

bool BatchOutputs::Written(const std::string& destination) {
  std::optional<std::string> key = DestinationKey(destination);
  return key && m_written.count(*key) > 0;
}

}  // namespace quavermill

namespace quavermill {

std::optional<std::string> BatchOutputs::LooseKey(const std::string& path) {
  std::optional<std::string> key = DestinationKey(path);
  if (!key) return std::nullopt;
  std::string loose = key->substr(0, key->size() - NameOf(path).size());
  bool outside = false;
  for (char byte : NameOf(path)) {
    bool ascii = static_cast<unsigned char>(byte) < 0x80;
    if (ascii)
      loose.push_back(byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte);
    if (!ascii && !outside) loose.push_back('\x80');
    outside = !ascii;
  }
  return loose;
}

std::vector<std::string> BatchOutputs::UnderWayKeys(const PreparedConversion& conversion) {
  std::vector<std::string> keys;
  if (std::optional<std::string> key = LooseKey(conversion.destination)) keys.push_back(*key);
  const Result<DestinationPlace>& place = conversion.place;
  if (place && place->written) {
    if (std::optional<std::string> key = LooseKey(place->written->path)) keys.push_back(*key);
  }
  return keys;
}

void BatchOutputs::NoteUnderWay(const PreparedConversion& conversion) {
  for (std::string& key : UnderWayKeys(conversion)) m_unseen.insert(std::move(key));
  if (conversion.place) {
    if (std::optional<FileIdentity> replaced = conversion.place->Replaced()) {
      m_unseenReplacing.insert(*replaced);
    }
  }
  ++m_unseenWrites;
}

void BatchOutputs::NoteEnded(const PreparedConversion& conversion) {
  ++m_endedCount;
  m_endedUnseen.push_back(
      {UnderWayKeys(conversion), conversion.place ? conversion.place->Replaced() : std::nullopt});
}

// Each file was prepared no earlier than the one before it: the writes that one saw end, every
// file after it saw end too.
void BatchOutputs::ForgetSeenBy(std::uint64_t endedBefore) {
  std::uint64_t firstUnseen = m_endedCount - m_endedUnseen.size() + 1;
  for (; firstUnseen <= endedBefore && !m_endedUnseen.empty(); ++firstUnseen) {
    Unseen& seen = m_endedUnseen.front();
    for (const std::string& key : seen.keys) m_unseen.erase(m_unseen.find(key));
    if (seen.replaced) m_unseenReplacing.erase(m_unseenReplacing.find(*seen.replaced));
    --m_unseenWrites;
    m_endedUnseen.pop_front();
  }
}

bool BatchOutputs::UnseenAffects(const std::string& sourcePath,
                                 const ConversionResult<PreparedConversion>& prepared,
                                 std::uint64_t endedBefore) {
  ForgetSeenBy(endedBefore);
  if (m_unseenWrites == 0) return false;
  if (!prepared) return true;
  std::optional<std::string> source = LooseKey(sourcePath);
  if (source && m_unseen.count(*source) > 0) return true;
  if (m_unseenReplacing.count(prepared->source) > 0) return true;
  // A link at the output that leads nowhere yet may lead to a file being written.
  const Result<DestinationPlace>& place = prepared->place;
  if (place && place->exists && !place->Reached()) return true;
  for (const std::string& key : UnderWayKeys(*prepared)) {
    if (m_unseen.count(key) > 0) return true;
  }
  return false;
}

}  // namespace quavermill
