/*
 * Checks UTF-8 without decoding it: the lead byte fixes the length and the second byte's range,
 * and a whole text is checked character by character.
 */
#include "utf8.h"

namespace quavermill {

std::size_t Utf8CharacterLength(std::string_view text) {
  if (text.empty()) return 0;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
  // Leads from 0x80 to 0xc1 are continuation bytes or could begin only overlong forms.
  if (lead < 0xc2 || lead > 0xf4 || text.size() < length) return 0;
  // The second byte's range is narrower for the leads whose shortest forms it must rule out.
  unsigned char low = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
  // After 0xed, 0xa0 would begin the surrogates at U+D800; after 0xf4, 0x90 would begin U+110000.
  unsigned char high = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
  }
  return length;
}

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    std::size_t length = Utf8CharacterLength(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

}  // namespace quavermill
