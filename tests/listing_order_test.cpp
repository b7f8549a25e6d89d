/*
 * Checks the order of a listing in two ways: small hand-written lists pin down the rule, and long
 * random ones check that SortForListing agrees with a plain std::sort by ListedBefore. Both go
 * through Sorted, which wraps the names in entries and sorts pointers to them.
 */
#include "names/listing_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace quavermill {

namespace {

std::vector<std::string> Sorted(const std::vector<std::string>& names) {
  std::vector<DirectoryEntry> entries;
  for (const std::string& name : names) entries.push_back({name, EntryKind::RegularFile});
  // The pointers are taken in a second loop, once entries has stopped growing; a push_back that
  // moved the entries would leave earlier pointers dangling.
  std::vector<const DirectoryEntry*> listed;
  for (const DirectoryEntry& entry : entries) listed.push_back(&entry);
  SortForListing(listed);
  std::vector<std::string> sorted;
  for (const DirectoryEntry* entry : listed) sorted.push_back(entry->name);
  return sorted;
}

}  // namespace

TEST(ListingOrderTest, LettersWithoutRegardToCaseTiesByTheBytes) {
  struct Case {
    const char* name;
    std::vector<std::string> given, listed;
  } cases[] = {
      {"case aside", {"b.raw", "A.RAW", "a.wav"}, {"A.RAW", "a.wav", "b.raw"}},
      {"ties by bytes", {"bell", "BELL", "Bell"}, {"BELL", "Bell", "bell"}},
      {"prefix first", {"take10", "take1", "TAKE"}, {"TAKE", "take1", "take10"}},
      {"past sixteen bytes",
       {"sixteen-bytes-ab-z", "SIXTEEN-BYTES-AB-A", "sixteen-bytes-ab-"},
       {"sixteen-bytes-ab-", "SIXTEEN-BYTES-AB-A", "sixteen-bytes-ab-z"}},
      // Letters fold to upper case: "[" and "_" sort after them, and bytes beyond ASCII last.
      {"punctuation and UTF-8",
       {"\xc3\xa9t\xc3\xa9", "_x", "z", "[a]"},
       {"z", "[a]", "_x", "\xc3\xa9t\xc3\xa9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Sorted(c.given), c.listed);
    // Tests the comparison by itself, so a failure shows whether the rule or the sorting is wrong.
    EXPECT_TRUE(std::is_sorted(c.listed.begin(), c.listed.end(), ListedBefore));
  }
}

// Enough names to be sorted in one part, or in two, three or four that are then merged: the order
// is the rule's.
TEST(ListingOrderTest, ALongListingIsInTheRulesOrder) {
  // A fixed seed gives the same names on each run.
  std::mt19937 random(7);
  // Both cases of few letters make names that differ in case alone common, and lengths of 1 to 24
  // fall on both sides of sixteen bytes. Names may repeat, but equal strings can change places
  // unnoticed.
  const std::string letters = "aAbBtTkKeE-_.19";
  for (std::size_t count : {16'000u, 40'000u, 50'000u, 100'000u}) {
    SCOPED_TRACE(count);
    std::vector<std::string> names(count);
    for (std::string& name : names) {
      std::size_t length = 1 + random() % 24;
      for (std::size_t i = 0; i < length; ++i) name.push_back(letters[random() % letters.size()]);
    }
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end(), ListedBefore);
    EXPECT_EQ(Sorted(names), expected);
  }
}

}  // namespace quavermill
