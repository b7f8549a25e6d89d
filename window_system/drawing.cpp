#include "drawing.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace quavermill {

namespace {

constexpr int kIconSize = 32;

QFont::StyleHint HintForFamily(unsigned pitchAndFamily) {
  switch (pitchAndFamily & 0xF0) {
    case FF_ROMAN:
      return QFont::Serif;
    case FF_SWISS:
      return QFont::SansSerif;
    case FF_MODERN:
      return QFont::TypeWriter;
    case FF_SCRIPT:
      return QFont::Cursive;
    case FF_DECORATIVE:
      return QFont::Decorative;
    default:
      return QFont::AnyStyle;
  }
}

// The platform picks the largest face whose cell fits the height asked for, never a taller one.
void FitCellHeight(QFont& font, int height) {
  int pixelSize = height;
  font.setPixelSize(pixelSize);
  while (pixelSize > 1 && QFontMetrics(font).height() > height) font.setPixelSize(--pixelSize);
}

}  // namespace

DrawingContext::DrawingContext(QPaintDevice* device) : m_painter(device) {
  // One-pixel edges land on whole pixels only without antialiasing.
  m_painter.setRenderHint(QPainter::Antialiasing, false);
  m_painter.setPen(QPen(Qt::black, 1));
  m_painter.setBrush(Qt::white);
}

void Rectangle(DrawingContext& dc, int left, int top, int right, int bottom) {
  // Qt strokes a rectangle one pixel wider and taller than its size, so this one's outline lies on
  // the figure's last column and row.
  dc.Painter().drawRect(left, top, right - left - 1, bottom - top - 1);
}

void DrawIcon(DrawingContext& dc, int x, int y, const QIcon& icon) {
  icon.paint(&dc.Painter(), QRect(x, y, kIconSize, kIconSize), Qt::AlignLeft | Qt::AlignTop);
}

Font CreateFont(int height, int width, int /*escapement*/, int /*orientation*/, int weight,
                bool italic, bool underline, bool strikeOut, FontCharSet /*charSet*/,
                OutPrecision /*outPrecision*/, ClipPrecision /*clipPrecision*/,
                FontQuality /*quality*/, unsigned pitchAndFamily, const std::string& faceName) {
  QFont font(QString::fromStdString(faceName));
  font.setStyleHint(HintForFamily(pitchAndFamily));
  font.setFixedPitch((pitchAndFamily & 0x03) == FIXED_PITCH);
  if (weight != FW_DONTCARE) {
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
  }
  font.setItalic(italic);
  font.setUnderline(underline);
  font.setStrikeOut(strikeOut);
  if (height > 0) FitCellHeight(font, height);
  if (height < 0) font.setPixelSize(-height);
  if (width > 0) {
    // A face drawn narrower or wider than it was made, as the platform scales one.
    double natural = QFontMetricsF(font).averageCharWidth();
    if (natural > 0) {
      font.setStretch(std::clamp(static_cast<int>(std::lround(100 * width / natural)), 1, 4000));
    }
  }
  return Font(font);
}

Font SelectObject(DrawingContext& dc, const Font& font) {
  if (font.IsNull()) return {};
  Font replaced(dc.Painter().font());
  dc.Painter().setFont(font.QtFont());
  return replaced;
}

void DeleteObject(Font& font) { font = Font(); }

void TextOut(DrawingContext& dc, int x, int y, std::string_view text, int count) {
  QPainter& painter = dc.Painter();
  std::size_t length = std::min(text.size(), static_cast<std::size_t>(std::max(count, 0)));
  QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(length));
  QFontMetrics metrics = painter.fontMetrics();
  painter.fillRect(QRect(x, y, metrics.horizontalAdvance(shown), metrics.height()), dc.BkColor());
  QPen outline = painter.pen();
  painter.setPen(dc.TextColor());
  painter.drawText(x, y + metrics.ascent(), shown);
  painter.setPen(outline);
}

}  // namespace quavermill
