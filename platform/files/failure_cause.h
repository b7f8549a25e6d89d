#pragma once

#include <string>

namespace quavermill {

// Why the last file operation of this thread failed, as the system put it, and the path of the
// call that failed: what the engine's error codes alone cannot say. Noted where a failure is
// decided; a later failure takes the place of an earlier one.
struct FailureCause {
  std::string path;    // empty where the call had no path of its own (a read of an open file)
  std::string reason;  // empty when nothing was noted
};

// A file read to a length fixed beforehand that ended early.
inline constexpr char kShrankReason[] = "file shrank while being read";

// The system's text for the error number.
void NoteFailure(const std::string& path, int error);
void NoteFailure(const std::string& path, const char* reason);
// For a path that could not be found: the error the system gives for it when asked directly.
void NoteUnreachable(const std::string& path);
void ClearFailureCause();
const FailureCause& LastFailureCause();

}  // namespace quavermill
