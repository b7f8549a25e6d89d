#include "platform/text/text_units.h"

#include <gtest/gtest.h>

#include <string>

namespace quavermill {

namespace {

using Unit = TextUnit;
using Place = TextUnitPlace;

// What a field may hold: nothing, the start mask, words, one letter, only spaces, a name, a path.
const std::u16string kTexts[] = {
    u"",
    u"*.*",
    u"abc def",
    u"a",
    u"  ",
    u"bell.raw",
    u"/home/someone/sounds/a rather long folder name/takes of the day/bell ringing.raw",
    u"One. Two!  Three?",
    u"d\U0001D11Ee",
};
constexpr Unit kUnits[] = {Unit::Character, Unit::Word, Unit::Sentence, Unit::Line};
constexpr Place kPlaces[] = {Place::Before, Place::At, Place::After};

struct UnitCase {
  std::u16string text;
  int offset;
  Unit unit;
  Place place;
  std::u16string expected;
};

std::u16string Piece(const std::u16string& text, TextSpan span) {
  if (span.start < 0) return u"(none)";
  return text.substr(static_cast<std::size_t>(span.start),
                     static_cast<std::size_t>(span.end - span.start));
}

std::string Narrow(const std::u16string& text) { return {text.begin(), text.end()}; }

const UnitCase kCases[] = {
    // The words a screen reader asks for as the caret moves by words, the end included.
    {u"*.*", 0, Unit::Word, Place::At, u"*"},
    {u"*.*", 1, Unit::Word, Place::At, u"."},
    {u"*.*", 3, Unit::Word, Place::At, u"*"},
    {u"*.*", 3, Unit::Word, Place::Before, u"."},
    {u"*.*", 2, Unit::Word, Place::After, u""},
    {u"abc def", 0, Unit::Word, Place::At, u"abc "},
    {u"abc def", 3, Unit::Word, Place::At, u"abc "},
    {u"abc def", 4, Unit::Word, Place::At, u"def"},
    {u"abc def", 7, Unit::Word, Place::At, u"def"},
    {u"abc def", 7, Unit::Word, Place::Before, u"abc "},
    {u"abc def", 0, Unit::Word, Place::After, u"def"},
    {u"abc def", 0, Unit::Word, Place::Before, u""},
    {u"bell.raw", 0, Unit::Word, Place::At, u"bell"},
    {u"bell.raw", 5, Unit::Word, Place::At, u"raw"},
    {u"bell.raw", 8, Unit::Word, Place::At, u"raw"},
    {u"  ", 0, Unit::Word, Place::At, u"  "},
    {u"  ", 2, Unit::Word, Place::At, u"  "},
    {u"a", 1, Unit::Word, Place::At, u"a"},
    {u"", 0, Unit::Word, Place::At, u""},
    // Characters: none at the end, the last one before it, a surrogate pair whole.
    {u"abc def", 7, Unit::Character, Place::At, u""},
    {u"abc def", 7, Unit::Character, Place::Before, u"f"},
    {u"abc def", 0, Unit::Character, Place::After, u"b"},
    {u"d\U0001D11Ee", 1, Unit::Character, Place::At, u"\U0001D11E"},
    {u"d\U0001D11Ee", 2, Unit::Character, Place::At, u"\U0001D11E"},
    {u"d\U0001D11Ee", 1, Unit::Character, Place::After, u"e"},
    // Sentences end at a stop followed by spaces; a dot inside a name ends none.
    {u"One. Two!  Three?", 0, Unit::Sentence, Place::At, u"One. "},
    {u"One. Two!  Three?", 6, Unit::Sentence, Place::At, u"Two!  "},
    {u"One. Two!  Three?", 17, Unit::Sentence, Place::At, u"Three?"},
    {u"One. Two!  Three?", 17, Unit::Sentence, Place::Before, u"Two!  "},
    {u"bell.raw", 8, Unit::Sentence, Place::At, u"bell.raw"},
    // The line is the whole text, wherever the caret is.
    {u"abc def", 7, Unit::Line, Place::At, u"abc def"},
    {u"abc def", 3, Unit::Line, Place::Before, u""},
    {u"abc def", 3, Unit::Line, Place::After, u""},
    // Offsets outside the text are refused.
    {u"abc def", 8, Unit::Word, Place::At, u"(none)"},
    {u"abc def", -1, Unit::Line, Place::At, u"(none)"},
};

TEST(TextUnitsTest, FindsTheUnitsAScreenReaderAsksFor) {
  for (const UnitCase& c : kCases) {
    EXPECT_EQ(Narrow(Piece(c.text, FindTextUnit(c.text, c.offset, c.unit, c.place))),
              Narrow(c.expected))
        << "text \"" << Narrow(c.text) << "\", offset " << c.offset << ", unit "
        << static_cast<int>(c.unit) << ", place " << static_cast<int>(c.place);
  }
}

// Every question, at every offset and one past each end, has an answer inside the text; the
// units at the offsets cover the text in order, and the ones before and after lie on their side.
TEST(TextUnitsTest, EveryOffsetOfEveryUnitHasAnAnswerInOrder) {
  for (const std::u16string& text : kTexts) {
    const int length = static_cast<int>(text.size());
    for (Unit unit : kUnits) {
      for (int offset = -1; offset <= length + 1; ++offset) {
        SCOPED_TRACE("text \"" + Narrow(text) + "\", unit " +
                     std::to_string(static_cast<int>(unit)) + ", offset " + std::to_string(offset));
        TextSpan at = FindTextUnit(text, offset, unit, Place::At);
        if (offset < 0 || offset > length) {
          for (Place place : kPlaces) {
            EXPECT_EQ(FindTextUnit(text, offset, unit, place), (TextSpan{-1, -1}));
          }
          continue;
        }
        ASSERT_LE(0, at.start);
        ASSERT_LE(at.start, at.end);
        ASSERT_LE(at.end, length);
        if (offset < length) {
          EXPECT_LE(at.start, offset);
          EXPECT_LT(offset, at.end);
        }
        TextSpan before = FindTextUnit(text, offset, unit, Place::Before);
        TextSpan after = FindTextUnit(text, offset, unit, Place::After);
        EXPECT_LE(before.start, before.end);
        EXPECT_LE(before.end, at.start == at.end ? at.end : at.start);
        EXPECT_LE(at.end, after.start);
        EXPECT_LE(after.end, length);
      }
    }
  }
}

}  // namespace

}  // namespace quavermill
