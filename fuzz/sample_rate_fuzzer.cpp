// A typed rate is accepted only as digits whose value lies from 1000 to 99999.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "names/sample_rate_rule.h"

using namespace quavermill;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<std::int32_t> rate = ParseTypedRate(text);
  if (rate && (*rate < 1000 || *rate > 99999 || !IsDigitsOnly(text))) __builtin_trap();
  return 0;
}
