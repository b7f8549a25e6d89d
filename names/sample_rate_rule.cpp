/*
 * Judges a typed rate as text before its value, so a sign or a space is refused before any
 * conversion.
 */
#include "sample_rate_rule.h"

#include <algorithm>
#include <charconv>

namespace quavermill {

bool IsStandardRate(std::int32_t rate) {
  return std::find(StandardRates.begin(), StandardRates.end(), rate) != StandardRates.end();
}

bool IsDigitsOnly(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::int32_t> ParseTypedRate(std::string_view text) {
  if (text.empty() || !IsDigitsOnly(text)) return std::nullopt;
  // Leading zeros must not count towards the five digits: "0022000" becomes "22000". "000" becomes
  // empty, which leaves the rate at 0 for the minimum to refuse.
  text.remove_prefix(std::min(text.find_first_not_of('0'), text.size()));
  std::int32_t rate = 0;
  // More than five significant digits is out of range, however many there are.
  if (text.size() > 5) return std::nullopt;
  std::from_chars(text.data(), text.data() + text.size(), rate);
  if (rate < kMinimumTypedRate || rate > kMaximumTypedRate) return std::nullopt;
  return rate;
}

}  // namespace quavermill
