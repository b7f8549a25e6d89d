#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quavermill {

inline constexpr std::array<std::int32_t, 4> StandardRates = {22000, 11000, 7330, 5500};
inline constexpr std::int32_t kMinimumTypedRate = 1000;
inline constexpr std::int32_t kMaximumTypedRate = 99999;

bool IsStandardRate(std::int32_t rate);

// The empty text passes: it is what a field holds before anything is typed.
bool IsDigitsOnly(std::string_view text);

// A typed rate: decimal digits only (leading zeros allowed), from 1000 to 99999.
std::optional<std::int32_t> ParseTypedRate(std::string_view text);

}  // namespace quavermill
