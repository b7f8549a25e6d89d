#pragma once

#include <cstddef>
#include <string_view>

namespace quavermill {

// Names are bytes; where they are UTF-8, a character is the unit that the program shows and
// changes.

// The length of the well-formed UTF-8 character that begins the text, or 0 where its first byte
// begins none: overlong forms, surrogates and code points past U+10FFFF are no characters.
std::size_t Utf8CharacterLength(std::string_view text);

bool IsValidUtf8(std::string_view text);

}  // namespace quavermill
