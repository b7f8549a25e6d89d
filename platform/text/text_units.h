#pragma once

#include <string_view>

namespace quavermill {

// The pieces of a one-line text that a screen reader reads by: a character (a surrogate pair
// stays whole), a word with the spaces after it, up to the next word, a sentence with the spaces
// after it, and the line, which is the whole text.
enum class TextUnit { Character, Word, Sentence, Line };

// Which unit is asked for, relative to the one that holds the offset.
enum class TextUnitPlace { Before, At, After };

// Offsets in UTF-16 code units, the end one past the unit; {-1, -1} for an offset outside the text.
struct TextSpan {
  int start;
  int end;
  bool operator==(const TextSpan&) const = default;
};

// At the end of the text (offset == length) no character is held, but the last word, sentence or
// line is the one the caret stands at; where there is no such unit the span is empty, at the
// offset or the end. Every answer takes one pass over the text.
TextSpan FindTextUnit(std::u16string_view text, int offset, TextUnit unit, TextUnitPlace place);

}  // namespace quavermill
