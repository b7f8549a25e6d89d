/*
 * Runs MatchesPattern over a table of names and patterns; a failure prints the pair it came from.
 */
#include "names/wildcard.h"

#include <gtest/gtest.h>

#include <string>

namespace quavermill {

namespace {

TEST(WildcardTest, Patterns) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  // The pattern must cover the whole name, and letter case is ignored. "*.*" also takes a name
  // with no dot, and "?" takes one character even where that is two bytes of UTF-8.
  const Case cases[] = {
      {"bell.raw", "*.*", true},
      {"README", "*.*", true},
      {".profile", "*.*", true},
      {"bell.raw", "*.RAW", true},
      {"BELL.RAW", "*.raw", true},
      {"bell.raw.bak", "*.raw", false},
      {"take.v2.raw", "*.raw", true},
      {"bell", "*.raw", false},
      {"bell", "bell.*", true},
      {"bell.wav", "b?ll.wav", true},
      {"bll.wav", "b?ll.wav", false},
      {"b\xc3\xa9ll.wav", "b?ll.wav", true},
      {"", "*", true},
      {"", "?", false},
      {"abc", "a*b*c*", true},
      {"abcd", "a*c", false},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*b", true},
      {"bell.raw", "BELL.RAW", true},
      {"bell.raw", "bell", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
  }
}

}  // namespace

}  // namespace quavermill
