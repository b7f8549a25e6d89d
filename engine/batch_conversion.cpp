/*
 * Takes one file of a convert command through preparation, decision, writing and noting.
 * Preparation opens the source and finds the output's place, the decision applies the command's
 * rules, and only a conversion that passes them is written. The ledger is the state shared between
 * files: the decision asks it what earlier files did, and a successful write must be noted there
 * before later files can be judged by it. ConvertBatchFile runs the steps in sequence, while a
 * caller with several threads can call them separately.
 */
#include "batch_conversion.h"

#include "platform/directories/case_path.h"
#include "prepared_conversion.h"
#include "wave_header.h"

namespace quavermill {

namespace {

// By its name, or by the file that a link there leads to, as another name may lead there too.
bool WrittenBefore(const PreparedConversion& conversion, BatchLedger& ledger) {
  const Result<DestinationPlace>& place = conversion.place;
  if (!place) return false;
  if (ledger.Written(conversion.destination)) return true;
  return place->written && ledger.Written(place->written->path);
}

std::optional<std::string> SourceReplacedBy(const DestinationPlace& place, BatchLedger& ledger) {
  std::optional<FileIdentity> replaced = place.Replaced();
  if (!replaced) return std::nullopt;
  return ledger.SourceReplacedBy(*replaced, place.written->path);
}

}  // namespace

// The real run would find the file there that an earlier file of the command wrote: the dry run
// takes the output it would have written for it.
ConversionResult<PreparedConversion> PrepareBatchFile(DirectorySnapshot& directories,
                                                      const std::string& sourcePath,
                                                      const std::string& destination,
                                                      const BatchRules& rules,
                                                      BatchLedger& ledger) {
  std::optional<PlannedOutput> planned =
      rules.dryRun ? ledger.Planned(sourcePath) : std::optional<PlannedOutput>();
  if (!planned) return PrepareConversion(directories, sourcePath, destination, rules.encoding);
  // Two paths count as one file when their planned outputs share an identity, since a dry run has
  // nothing on disk to compare. If an earlier file would have written a.wav and this one reads
  // a.wav, asking about a.wav again answers yes.
  auto sameFile = [&](const std::string& path) {
    std::optional<PlannedOutput> there = ledger.Planned(path);
    return there && there->identity == planned->identity;
  };
  return PreparePlannedConversion(directories, sourcePath, destination, planned->identity,
                                  planned->length, sameFile);
}

BatchFileDecision DecideBatchFile(DirectorySnapshot& directories, const std::string& sourcePath,
                                  const std::string& destination, const BatchRules& rules,
                                  BatchLedger& ledger,
                                  ConversionResult<PreparedConversion> prepared) {
  // What was prepared may be out of date once those writes finish, so it is replaced before
  // anything below takes a reference into it.
  if (ledger.AwaitWritesAffecting(sourcePath, prepared)) {
    prepared = PrepareBatchFile(directories, sourcePath, destination, rules, ledger);
  }
  if (!prepared) return prepared.Error();
  PreparedConversion& conversion = *prepared;
  // The place can hold an error although the preparation succeeded. The rules that need a place
  // are then skipped, and the conversion is handed on with that error inside.
  const Result<DestinationPlace>& place = conversion.place;
  // This comes before the check for an earlier write, which would also match a repeated pair and
  // report it as a clash between two sources.
  if (place && ledger.Repeats(conversion.source, sourcePath, conversion.destination)) {
    return SourceRepeated{};
  }
  bool writtenBefore = WrittenBefore(conversion, ledger);
  // A dry run leaves no file behind, so an output planned earlier counts as existing; with
  // no-clobber it is then reported as a real run would report it.
  bool exists = place && (place->exists || (rules.dryRun && writtenBefore));
  if (rules.noClobber && exists) return OutputExists{StoredSpelling(directories, place->entry)};
  if (writtenBefore) return OutputWrittenBefore{place->entry};
  // The check above sees only what stood there when the file was decided; this carries the rule
  // into the write.
  conversion.replaceNothing = rules.noClobber;
  conversion.copiedBytes = rules.copiedBytes;
  conversion.besideOthers = rules.onThreads;
  if (place) {
    if (std::optional<std::string> source = SourceReplacedBy(*place, ledger)) {
      return WouldReplaceSource{conversion.destination, std::move(*source)};
    }
  }
  return std::move(conversion);
}

BatchFileOutcome WriteBatchFile(PreparedConversion& conversion, const BatchRules& rules) {
  ConversionOutcome done = rules.dryRun ? RehearseConversion(conversion)
                                        : CompleteConversion(conversion, rules.sampleRate);
  if (!done) return done.Error();
  // As cp -v names what it wrote: the entry the output now has.
  return OutputWritten{conversion.place->entry};
}

// Each output is noted for the files after it; the dry run's as if it were there, as a real
// run's is.
void NoteBatchFileWritten(const PreparedConversion& conversion, BatchLedger& ledger) {
  std::int64_t length = static_cast<std::int64_t>(kWaveHeaderSize) + conversion.sampleLength;
  // Both names are noted because WrittenBefore looks for either. If a.wav is a link to b.wav,
  // writing a.wav also makes a later b.wav count as written.
  ledger.NoteWritten(conversion.destination, length);
  ledger.NoteWritten(conversion.place->written->path, length);
}

BatchFileOutcome ConvertBatchFile(DirectorySnapshot& directories, const std::string& sourcePath,
                                  const std::string& destination, const BatchRules& rules,
                                  BatchLedger& ledger) {
  BatchFileDecision decided =
      DecideBatchFile(directories, sourcePath, destination, rules, ledger,
                      PrepareBatchFile(directories, sourcePath, destination, rules, ledger));
  auto* conversion = std::get_if<PreparedConversion>(&decided);
  // The decision holds one of two alternatives, so without a conversion the outcome is there to
  // take.
  if (!conversion) return std::get<BatchFileOutcome>(std::move(decided));
  BatchFileOutcome written = WriteBatchFile(*conversion, rules);
  // A failed write is not noted, so a later file may still write the same output.
  if (std::holds_alternative<OutputWritten>(written)) NoteBatchFileWritten(*conversion, ledger);
  return written;
}

}  // namespace quavermill
