/*
 * Draws through the drawing calls onto a small image and reads the pixels back, so shapes and text
 * are judged by what they leave behind. The background is a colour that the calls do not use,
 * which shows both what was painted and what was left alone. The font tests look at the painter's
 * current font and at Qt's metrics instead of pixels.
 */
#include "window_system/drawing.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <algorithm>

namespace quavermill {

namespace {

// Neither black, white nor a grey between them, so that anything drawn stands out from it.
const QColor kUntouched(90, 140, 200);

// The format has no transparency, so a pixel compares exactly with the colour drawn.
QImage Canvas() {
  QImage image(60, 40, QImage::Format_RGB32);
  image.fill(kUntouched);
  return image;
}

Font TwelvePixelSans() {
  return CreateFont(12, 6, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "HELV");
}

bool IsNeutral(QRgb pixel) { return qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel); }

TEST(DrawingTest, RectangleOutlinesAndFillsUpToItsExclusiveEdges) {
  struct Case {
    int left, top, right, bottom;
  };
  // The second rectangle is two pixels wide and high, so it is all outline with no white inside.
  // The third covers the whole canvas and leaves nothing outside.
  const Case cases[] = {{3, 4, 10, 9}, {20, 30, 22, 32}, {0, 0, 60, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.left << "," << c.top << " - " << c.right << "," << c.bottom);
    QImage image = Canvas();
    {
      // The context ends with this block, before the pixels are read.
      DrawingContext dc(&image);
      Rectangle(dc, c.left, c.top, c.right, c.bottom);
    }
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
        // The right and bottom edges are exclusive. For 3,4 - 10,9 the outline runs through
        // columns 3 and 9 and rows 4 and 8, with white in columns 4 to 8 and rows 5 to 7.
        bool edge = x == c.left || x == c.right - 1 || y == c.top || y == c.bottom - 1;
        QColor expected = !inside ? kUntouched : edge ? QColor(Qt::black) : QColor(Qt::white);
        ASSERT_EQ(image.pixelColor(x, y), expected) << "at " << x << "," << y;
      }
    }
  }
}

TEST(DrawingTest, TextOutFillsTheCellsFromTheirTopLeftCorner) {
  QImage image = Canvas();
  QRect cell;
  {
    DrawingContext dc(&image);
    Font font = TwelvePixelSans();
    SelectObject(dc, font);
    // Measured after the font is selected, so the cell has the size of the text in that font.
    QFontMetrics metrics = dc.Painter().fontMetrics();
    // Only the count's bytes are drawn.
    cell = QRect(7, 9, metrics.horizontalAdvance("Hi"), metrics.height());
    TextOut(dc, 7, 9, "Hi there", 2);
  }
  ASSERT_GT(cell.width(), 4);
  // The H's stem opens the cell: the first ink anywhere, smoothed into the cell's white or into
  // what lies beside it, is at the cell's left edge. kUntouched is too light to count as ink.
  int firstInked = image.width();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // The background's grey value is (90 * 11 + 140 * 16 + 200 * 5) / 32 = 132, above the limit
      // of 100.
      if (qGray(image.pixel(x, y)) < 100) firstInked = std::min(firstInked, x);
    }
  }
  EXPECT_GE(firstInked, cell.left());
  // Two pixels allow for the blank margin a font leaves before its H. If nothing was drawn,
  // firstInked is still the image's width and fails here.
  EXPECT_LE(firstInked, cell.left() + 2);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      QRgb pixel = image.pixel(x, y);
      if (!cell.contains(x, y)) {
        ASSERT_EQ(QColor(pixel), kUntouched) << "at " << x << "," << y;
      } else {
        // Black on white, however its edges are smoothed: nothing of what lay below shows.
        ASSERT_TRUE(IsNeutral(pixel)) << "at " << x << "," << y;
      }
    }
  }
}

TEST(DrawingTest, SelectingGivesBackTheFontItReplaces) {
  QImage image = Canvas();
  DrawingContext dc(&image);
  QFont original = dc.Painter().font();
  Font twelve = TwelvePixelSans();
  Font replaced = SelectObject(dc, twelve);
  ASSERT_FALSE(replaced.IsNull());
  EXPECT_EQ(replaced.QtFont(), original);
  EXPECT_EQ(dc.Painter().font(), twelve.QtFont());
  SelectObject(dc, replaced);
  EXPECT_EQ(dc.Painter().font(), original);
  DeleteObject(twelve);
  EXPECT_TRUE(twelve.IsNull());
  // A deleted font is null. Selecting it returns null and leaves the painter's font as it was.
  EXPECT_TRUE(SelectObject(dc, twelve).IsNull());
  EXPECT_EQ(dc.Painter().font(), original);
}

TEST(DrawingTest, CreateFontMakesTheCellAndPitchAskedFor) {
  struct Case {
    const char* name;
    int height, width;
    unsigned pitchAndFamily;
    bool fixedPitch;
  };
  const Case cases[] = {
      {"proportional sans-serif", 12, 6, VARIABLE_PITCH | FF_SWISS, false},
      {"fixed pitch", 16, 0, FIXED_PITCH | FF_MODERN, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Font font =
        CreateFont(c.height, c.width, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, c.pitchAndFamily, "HELV");
    ASSERT_FALSE(font.IsNull());
    QFontMetrics metrics(font.QtFont());
    EXPECT_LE(metrics.height(), c.height);
    // The font has to fit the cell and may fall short by two pixels: a height of 12 accepts 10 to
    // 12, a height of 16 accepts 14 to 16.
    EXPECT_GE(metrics.height(), c.height - 2);
    EXPECT_EQ(QFontInfo(font.QtFont()).fixedPitch(), c.fixedPitch);
    // A width of 0 leaves the choice to the font, so there is nothing to compare.
    if (c.width > 0) {
      EXPECT_NEAR(QFontMetricsF(font.QtFont()).averageCharWidth(), c.width, 0.5);
    }
  }
}

}  // namespace

}  // namespace quavermill
