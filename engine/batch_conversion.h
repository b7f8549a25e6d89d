#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "conversion_failure.h"
#include "platform/files/file_identity.h"
#include "prepared_conversion.h"
#include "sample_encoding.h"

namespace quavermill {

class DirectorySnapshot;

// An output that an earlier file of a dry run would have written: what stands for the file, which
// a later file may name, and its length.
struct PlannedOutput {
  FileIdentity identity;
  std::int64_t length;
};

// What a convert command knows across its files, asked as each one is converted.
class BatchLedger {
 public:
  // Whether an earlier file of the command was the same source, opened as `source` from
  // `sourcePath`, for the same destination; otherwise the pair is noted for the files after it.
  virtual bool Repeats(const FileIdentity& source, const std::string& sourcePath,
                       const std::string& destination) = 0;
  // The command's source, as the user named it, that writing `writtenPath` would replace, the
  // file there being `replaced`; nothing when it is none of them.
  virtual std::optional<std::string> SourceReplacedBy(const FileIdentity& replaced,
                                                      const std::string& writtenPath) = 0;
  // The destination was written by a file of the command (or would be, in a dry run), `length`
  // bytes long, and whether an earlier file wrote it.
  virtual void NoteWritten(const std::string& destination, std::int64_t length) = 0;
  virtual bool Written(const std::string& destination) = 0;
  // For a run that writes nothing: the output that an earlier file would have written at the path.
  virtual std::optional<PlannedOutput> Planned(const std::string& path) = 0;
  // Whether files of the command written since the file's preparation began, or still being
  // written, could change what it found, read from `sourcePath` (its source, or its output's
  // place); if so, those still being written are finished and noted first, and the file is
  // prepared again. A batch on one thread prepares each file once the files before it are done.
  virtual bool AwaitWritesAffecting(const std::string& sourcePath,
                                    const ConversionResult<PreparedConversion>& prepared) {
    (void)sourcePath;
    (void)prepared;
    return false;
  }

 protected:
  ~BatchLedger() = default;
};

// What is the same for every file of the command.
struct BatchRules {
  std::int32_t sampleRate;
  SampleEncoding encoding;
  bool noClobber;  // an output that exists is left alone, and so is one that appears meanwhile
  bool dryRun;     // decided as a real run decides, up to the write, which it only rehearses
  std::atomic<std::int64_t>* copiedBytes = nullptr;  // every byte written is added here, if given
  bool onThreads = false;  // the files are written on several threads at once
};

// The output's entry was written (or would be, in a dry run).
struct OutputWritten {
  std::string entry;
};
// The same source was already converted into the same output.
struct SourceRepeated {};
// With no-clobber, an entry stands at the output.
struct OutputExists {
  std::string entry;
};
// The output would take the place of a file that the command reads, before or after.
struct WouldReplaceSource {
  std::string destination;
  std::string source;  // as the user named it
};
// An earlier file of the command wrote the output (or would have, in a dry run), from another
// source: writing it again would leave one output for two reported.
struct OutputWrittenBefore {
  std::string entry;
};
using BatchFileOutcome = std::variant<OutputWritten, SourceRepeated, OutputExists,
                                      WouldReplaceSource, OutputWrittenBefore, ConversionFailure>;

// The file's outcome by the command's rules, or its conversion, still to be written.
using BatchFileDecision = std::variant<BatchFileOutcome, PreparedConversion>;

// Opens the file's source and finds where its output goes, as the command's rules will ask of
// them. It asks the ledger nothing but, in a dry run, what the files before it would have
// written: a real run's preparation may be made on any thread, before those files are decided.
ConversionResult<PreparedConversion> PrepareBatchFile(DirectorySnapshot& directories,
                                                      const std::string& sourcePath,
                                                      const std::string& destination,
                                                      const BatchRules& rules, BatchLedger& ledger);

// The command's rules for one file, once PrepareBatchFile has prepared it: decided in the order
// of the files, as each rule asks what the files before it did.
BatchFileDecision DecideBatchFile(DirectorySnapshot& directories, const std::string& sourcePath,
                                  const std::string& destination, const BatchRules& rules,
                                  BatchLedger& ledger,
                                  ConversionResult<PreparedConversion> prepared);

// Writes (or, in a dry run, rehearses) a conversion that DecideBatchFile left to write. It asks
// nothing of the other files, so that it may run on any thread beside the others' writes; what it
// wrote is told to the ledger, in the order of the files, by NoteBatchFileWritten.
BatchFileOutcome WriteBatchFile(PreparedConversion& conversion, const BatchRules& rules);
void NoteBatchFileWritten(const PreparedConversion& conversion, BatchLedger& ledger);

// Converts one file of a command, in a dry run reading a source that an earlier file would have
// written as that output: the command's own rules first (a source named twice,
// no-clobber, an output of the command never written twice, a source never replaced), then the
// write.
BatchFileOutcome ConvertBatchFile(DirectorySnapshot& directories, const std::string& sourcePath,
                                  const std::string& destination, const BatchRules& rules,
                                  BatchLedger& ledger);

}  // namespace quavermill
