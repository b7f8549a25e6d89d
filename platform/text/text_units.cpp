#include "text_units.h"

#include <vector>

namespace quavermill {

namespace {

enum class CharClass { Space, WordLetter, Mark };

bool IsSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0xA0;
}

// Every character beyond ASCII counts as a letter: names in any script then read as words.
CharClass ClassOf(char16_t c) {
  if (IsSpace(c)) return CharClass::Space;
  bool asciiLetter =
      (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
  return (asciiLetter || c == u'_' || c >= 0x80) ? CharClass::WordLetter : CharClass::Mark;
}

bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool EndsSentence(char16_t c) { return c == u'.' || c == u'!' || c == u'?'; }

// Where a unit may begin at position i (0 < i < length).
bool StartsUnit(std::u16string_view text, std::size_t i, TextUnit unit) {
  char16_t here = text[i];
  char16_t before = text[i - 1];
  switch (unit) {
    case TextUnit::Character:
      return !IsLowSurrogate(here);
    case TextUnit::Word: {
      // A run of letters is one word; each mark (a dot, a slash, a star) is a word of its own.
      CharClass kind = ClassOf(here);
      return kind != CharClass::Space && (kind != ClassOf(before) || kind == CharClass::Mark);
    }
    case TextUnit::Sentence: {
      if (IsSpace(here) || !IsSpace(before)) return false;
      std::size_t j = i - 1;
      while (j > 0 && IsSpace(text[j])) --j;
      return EndsSentence(text[j]);
    }
    case TextUnit::Line:
      return false;
  }
  return false;
}

// The offsets where the text's units begin, and its length last.
std::vector<int> UnitBounds(std::u16string_view text, TextUnit unit) {
  std::vector<int> bounds{0};
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (StartsUnit(text, i, unit)) bounds.push_back(static_cast<int>(i));
  }
  bounds.push_back(static_cast<int>(text.size()));
  return bounds;
}

}  // namespace

TextSpan FindTextUnit(std::u16string_view text, int offset, TextUnit unit, TextUnitPlace place) {
  const int length = static_cast<int>(text.size());
  if (offset < 0 || offset > length) return {-1, -1};
  if (length == 0) return {0, 0};
  const std::vector<int> bounds = UnitBounds(text, unit);
  const int units = static_cast<int>(bounds.size()) - 1;
  // The unit that holds the offset; at the end, one past the last.
  int held = 0;
  while (held < units && bounds[static_cast<std::size_t>(held) + 1] <= offset) ++held;
  if (held == units && unit != TextUnit::Character) held = units - 1;
  int wanted = held + (place == TextUnitPlace::Before ? -1 : place == TextUnitPlace::After ? 1 : 0);
  if (wanted < 0) return {0, 0};
  if (wanted >= units) return {length, length};
  return {bounds[static_cast<std::size_t>(wanted)], bounds[static_cast<std::size_t>(wanted) + 1]};
}

}  // namespace quavermill
