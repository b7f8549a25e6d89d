/*
 * Builds the text of one failure, where a cause without a code adds nothing and an empty path is
 * left out like the file's own.
 */
#include "failure_report.h"

#include "shell_quoting.h"

namespace quavermill {

std::string WithCause(std::string_view message, const Failure& cause, const std::string& file,
                      const std::string& source, const ShownPaths& shown) {
  std::string text(message);
  if (!cause.code) return text;
  if (!cause.path.empty() && cause.path != file && cause.path != source) {
    text += ": " + QuotedIfUnprintable(shown.Show(cause.path));
  }
  return text + ": " + cause.reason;
}

}  // namespace quavermill
