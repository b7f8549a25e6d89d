/*
 * Checks that a conversion error stays pending across reads by GetConversionError until
 * TakeConversionMessage returns its text and puts the code back to ceSuccess.
 */
#include "engine/conversion_error.h"

#include <gtest/gtest.h>

#include <utility>

namespace quavermill {

namespace {

TEST(ConversionErrorTest, TakingTheMessageResetsTheCode) {
  // Holds only if no earlier test in the process left an error pending.
  EXPECT_STREQ(TakeConversionMessage(), "Success");
  EXPECT_EQ(GetConversionError(), 0);

  SetConversionError(ceIoError);
  // The literal 3 pins ceIoError's numeric value; the repeated read shows that reading clears
  // nothing.
  EXPECT_EQ(GetConversionError(), 3);
  EXPECT_EQ(GetConversionError(), 3);
  EXPECT_STREQ(TakeConversionMessage(), "File I/O Error");
  EXPECT_STREQ(TakeConversionMessage(), "Success");
}

TEST(ConversionErrorTest, EveryCodeHasItsMessage) {
  const std::pair<ConversionError, const char*> cases[] = {
      {ceCannotOpen, "Unable to Open Sound File"},
      {ceNoMemory, "Not Enough Memory to Load Sound File"},
      {ceIoError, "File I/O Error"},
  };
  for (const auto& [code, message] : cases) {
    SetConversionError(code);
    EXPECT_STREQ(TakeConversionMessage(), message);
    EXPECT_EQ(GetConversionError(), ceSuccess);
  }
}

}  // namespace

}  // namespace quavermill
