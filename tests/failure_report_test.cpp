#include "cli/failure_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace quavermill {

namespace {

// Whether a line tells a cause is decided by the failure's code, never by its words: a failure
// of which nothing is known tells none whatever text it has, and one with a code tells its own
// text, whatever that is, after the path that failed where that is not the FILE's.
TEST(FailureReportTest, TheCauseIsToldByItsCodeInItsOwnWords) {
  struct Case {
    const char* name;
    Failure cause;
    std::string line;
  };
  const Case cases[] = {
      {"nothing known", UnexplainedFailure("/d/bell.raw"), "File I/O Error"},
      {"no code, whatever its words",
       {"/d/bell.raw", {}, "file shrank while being read"},
       "File I/O Error"},
      {"the system's code", FailureOf("/d/bell.raw", EIO), "File I/O Error: Input/output error"},
      {"the program's finding in other words",
       {{}, Finding::FileShrank, "ran dry"},
       "File I/O Error: ran dry"},
      {"another path", FailureOf("/d/NOWHERE/", ENOENT),
       "File I/O Error: NOWHERE/: No such file or directory"},
  };
  ShownPaths shown("", "/d/");
  for (const Case& c : cases) {
    EXPECT_EQ(WithCause("File I/O Error", c.cause, "bell.raw", "/d/bell.raw", shown), c.line)
        << c.name;
  }
}

}  // namespace

}  // namespace quavermill
