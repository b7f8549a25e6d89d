/*
 * Settles what happens to one file of a batch, then writes its output or rehearses the write. Both
 * ends are looked up first; the checks against the ledger and the rules follow in a fixed order,
 * and the first that applies ends the file before its destination is touched. The ledger carries
 * what earlier files did, so the outcome depends on the order in which files are passed in.
 */
#include "batch_conversion.h"

#include "prepared_conversion.h"

namespace quavermill {

namespace {

// The dry run's outputs are there, for the files after it, as a real run's would be.
ConversionOutcome WriteOrRehearse(PreparedConversion& conversion, const BatchRules& rules,
                                  BatchLedger& ledger) {
  if (!rules.dryRun) return CompleteConversion(conversion, rules.sampleRate);
  ConversionOutcome rehearsed = RehearseConversion(conversion);
  if (rehearsed) ledger.NoteWritten(conversion.destination);
  return rehearsed;
}

std::optional<std::string> SourceReplacedBy(const DestinationPlace& place, BatchLedger& ledger) {
  std::optional<FileIdentity> replaced = place.Replaced();
  if (!replaced) return std::nullopt;
  return ledger.SourceReplacedBy(*replaced, place.written->path);
}

}  // namespace

BatchFileOutcome ConvertBatchFile(DirectorySnapshot& directories, const std::string& sourcePath,
                                  const std::string& destination, const BatchRules& rules,
                                  BatchLedger& ledger) {
  ConversionResult<PreparedConversion> prepared =
      PrepareConversion(directories, sourcePath, destination, rules.encoding);
  if (!prepared) return prepared.Error();
  PreparedConversion& conversion = *prepared;
  // A place that could not be found skips the checks below; its error comes back from the write or
  // the rehearsal.
  const Result<DestinationPlace>& place = conversion.place;
  // Asked before no-clobber: the first conversion's output exists by now, and a repeat would
  // otherwise be reported as OutputExists.
  if (place &&
      ledger.Repeats(conversion.sound.file.Identity(), sourcePath, conversion.destination)) {
    return SourceRepeated{};
  }
  bool exists =
      place && (place->exists || (rules.dryRun && ledger.Written(conversion.destination)));
  if (rules.noClobber && exists) return OutputExists{place->entry};
  conversion.replaceNothing = rules.noClobber;
  if (place) {
    if (std::optional<std::string> source = SourceReplacedBy(*place, ledger)) {
      return WouldReplaceSource{conversion.destination, std::move(*source)};
    }
  }
  if (ConversionOutcome done = WriteOrRehearse(conversion, rules, ledger); !done) {
    return done.Error();
  }
  // As cp -v names what it wrote: the entry the output now has.
  return OutputWritten{place->entry};
}

}  // namespace quavermill
