#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <optional>
#include <string>
#include <string_view>

namespace quavermill {

// What a paint draws with, as the platform hands it out: a one-pixel black pen, a white brush,
// black text on an opaque white background, and the device's own font. Inside a widget's paint
// event the toolkit clips it to the part being painted. It ends the painting when it goes.
class DrawingContext {
 public:
  explicit DrawingContext(QPaintDevice* device);
  DrawingContext(const DrawingContext&) = delete;
  DrawingContext& operator=(const DrawingContext&) = delete;

  QPainter& Painter() { return m_painter; }
  QColor TextColor() const { return m_textColor; }
  QColor BkColor() const { return m_bkColor; }

 private:
  QPainter m_painter;
  QColor m_textColor = Qt::black;
  QColor m_bkColor = Qt::white;
};

// A font object: made by CreateFont, put into a context by SelectObject, released by
// DeleteObject. An empty one, as a released font is, selects nothing.
class Font {
 public:
  Font() = default;
  explicit Font(const QFont& font) : m_font(font) {}

  bool IsNull() const { return !m_font; }
  const QFont& QtFont() const { return *m_font; }

 private:
  std::optional<QFont> m_font;
};

enum FontWeight : int { FW_DONTCARE = 0, FW_NORMAL = 400, FW_BOLD = 700 };
enum FontCharSet : int { ANSI_CHARSET = 0 };
enum OutPrecision : int { OUT_DEFAULT_PRECIS = 0 };
enum ClipPrecision : int { CLIP_DEFAULT_PRECIS = 0 };
enum FontQuality : int { DEFAULT_QUALITY = 0 };
// Pitch in the low two bits, family in the high four.
enum PitchAndFamily : unsigned {
  DEFAULT_PITCH = 0x00,
  FIXED_PITCH = 0x01,
  VARIABLE_PITCH = 0x02,
  FF_DONTCARE = 0x00,
  FF_ROMAN = 0x10,
  FF_SWISS = 0x20,
  FF_MODERN = 0x30,
  FF_SCRIPT = 0x40,
  FF_DECORATIVE = 0x50,
};

// The figure covers left to right - 1 and top to bottom - 1: outlined in the pen, filled with the
// brush.
void Rectangle(DrawingContext& dc, int left, int top, int right, int bottom);

// At the platform's icon size, 32 by 32, from its top left corner; its transparent parts show
// what lies below.
void DrawIcon(DrawingContext& dc, int x, int y, const QIcon& icon);

// A positive height is the character cell's, a negative one the characters' own, 0 the default;
// a width is the average character width, 0 for the face's own. Where the face is not installed
// the family and pitch choose one. Text is drawn level whatever the escapement and orientation,
// in the one character set there is.
Font CreateFont(int height, int width, int escapement, int orientation, int weight, bool italic,
                bool underline, bool strikeOut, FontCharSet charSet, OutPrecision outPrecision,
                ClipPrecision clipPrecision, FontQuality quality, unsigned pitchAndFamily,
                const std::string& faceName);

// The font the context held before; an empty font changes nothing and gives an empty one back.
Font SelectObject(DrawingContext& dc, const Font& font);

void DeleteObject(Font& font);

// The first count bytes of the text, with the top left corner of the first character cell at
// (x, y), the cells filled with the background colour first.
void TextOut(DrawingContext& dc, int x, int y, std::string_view text, int count);

}  // namespace quavermill
