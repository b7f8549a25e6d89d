/*
 * Checks which typed texts count as a sample rate, and the two small predicates beside that
 * parser.
 */
#include "names/sample_rate_rule.h"

#include <gtest/gtest.h>

namespace quavermill {

namespace {

TEST(SampleRateRuleTest, TypedRates) {
  // The value decides, not the length: fifteen digits may mean 1000, while twenty nines would
  // overflow even 64 bits.
  const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
      {"1000", 1000},           {"99999", 99999},          {"0008000", 8000},
      {"22000", 22000},         {"000000000001000", 1000}, {"999", std::nullopt},
      {"100000", std::nullopt}, {"", std::nullopt},        {"-1000", std::nullopt},
      {"8000 ", std::nullopt},  {"8k", std::nullopt},      {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, rate] : cases) EXPECT_EQ(ParseTypedRate(text), rate) << text;
}

TEST(SampleRateRuleTest, StandardRatesAndDigits) {
  EXPECT_TRUE(IsStandardRate(7330));
  EXPECT_FALSE(IsStandardRate(8000));
  // Empty text holds no other character, so it passes here, though ParseTypedRate refuses it.
  EXPECT_TRUE(IsDigitsOnly(""));
  EXPECT_TRUE(IsDigitsOnly("0123456789"));
  EXPECT_FALSE(IsDigitsOnly("12.5"));
}

}  // namespace

}  // namespace quavermill
