/*
 * Checks the banner in the main window by reading pixels back from the screen: the frame, the two
 * mirrored icons and the two lines of text over them. The coordinates at the top are the expected
 * layout, and the fixture's Expect methods compare a screenshot with them, measuring text by the
 * font actually in use. The tests then apply these checks to the first paint, look for stray
 * drawing outside the banner and the controls, and repeat the checks after full and partial
 * repaints.
 */
#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "test_support.h"
#include "ui/control_table.h"
#include "window_fixture.h"
#include "window_system/drawing.h"
#include "window_system/icons.h"
#include "window_system/window_services.h"

namespace quavermill {

namespace fs = std::filesystem;

namespace {

// A QRect made from two points includes both, so the frame is 172 pixels wide and 54 high.
const QRect kFrame(QPoint(339, 220), QPoint(510, 273));
const QPoint kLeftIcon(345, 230);
const QPoint kRightIcon(474, 230);
// Puts the left icon on columns 345 to 376 and the right one on 474 to 505, which leaves 377 to
// 473 between them.
constexpr int kIconSize = 32;
// The point is the top left of the line's character cells, not its baseline.
struct Line {
  QPoint at;
  const char* text;
};
const Line kLines[] = {{{385, 235}, "Quavermill " QUAVERMILL_SERIES},
                       {{385, 250}, "By Tobias Arkwell"}};
// Where neither icon lies, across the frame's inside.
constexpr int kBetweenIconsLeft = 377;
constexpr int kBetweenIconsRight = 473;

bool IsBlack(QRgb pixel) { return (pixel & 0xFFFFFF) == 0; }
bool IsWhite(QRgb pixel) { return (pixel & 0xFFFFFF) == 0xFFFFFF; }
// A threshold rather than pure black, since smoothed letter strokes need not reach 0.
bool IsDark(QRgb pixel) { return qGray(pixel) < 100; }
// Black, white and greys pass; this tells a text cell from the icon's colours.
bool IsNeutral(QRgb pixel) { return qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel); }

// bottom() and right() are the last row and column inside the area, hence <=. The area must lie
// within the image.
int CountIn(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& test) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) count += test(image.pixel(x, y)) ? 1 : 0;
  }
  return count;
}

int Size(const QRect& area) { return area.width() * area.height(); }

// Cell sizes depend on the font the platform picks for this request, so they are measured instead
// of written down.
QFontMetrics BannerMetrics() {
  Font font = CreateFont(12, 6, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "HELV");
  return QFontMetrics(font.QtFont());
}

// Whether the point lies in a character cell of either line.
bool InText(QPoint point) {
  QFontMetrics metrics = BannerMetrics();
  return std::any_of(std::begin(kLines), std::end(kLines), [&](const Line& line) {
    return QRect(line.at, QSize(metrics.horizontalAdvance(line.text), metrics.height()))
        .contains(point);
  });
}

// The window, shown, in an empty directory of its own.
class BannerTest : public WindowTest {
 protected:
  // What the window has painted so far, as shown; unlike QWidget::grab, no paint of its own.
  QImage Shown() {
    return window->screen()
        ->grabWindow(window->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }
  void ExpectFrame(const QImage& image) {
    const QRect edges[] = {
        {kFrame.topLeft(), QSize(kFrame.width(), 1)},
        {kFrame.bottomLeft(), QSize(kFrame.width(), 1)},
        {kFrame.topLeft(), QSize(1, kFrame.height())},
        {kFrame.topRight(), QSize(1, kFrame.height())},
    };
    for (const QRect& edge : edges) EXPECT_EQ(CountIn(image, edge, IsBlack), Size(edge)) << "edge";
    // The right and bottom coordinates lie just outside.
    QRect right(kFrame.right() + 1, kFrame.top(), 1, kFrame.height() + 1);
    // One pixel longer than the frame so that the outer corner at 511, 274 is covered.
    QRect below(kFrame.left(), kFrame.bottom() + 1, kFrame.width() + 1, 1);
    EXPECT_EQ(CountIn(image, right, IsBlack), 0);
    EXPECT_EQ(CountIn(image, below, IsBlack), 0);
    // The white margin inside the outline, and the space between the left icon and the text.
    const QRect margins[] = {
        {QPoint(340, 221), QPoint(509, 229)},
        {QPoint(340, 262), QPoint(509, 272)},
        {QPoint(340, 221), QPoint(344, 272)},
        {QPoint(506, 221), QPoint(509, 272)},
        {QPoint(kBetweenIconsLeft, 221), QPoint(kBetweenIconsRight, 234)},
        {QPoint(kBetweenIconsLeft, 221), QPoint(kLines[0].at.x() - 1, 272)},
    };
    // The bands stop where something is drawn: the icons take rows 230 to 261 and the first line
    // starts at row 235, so the strip between the icons ends at 234.
    for (const QRect& margin : margins) {
      EXPECT_EQ(CountIn(image, margin, IsWhite), Size(margin))
          << "white from " << margin.left() << "," << margin.top();
    }
  }

  void ExpectIcons(const QImage& image) {
    QImage expected(kIconSize, kIconSize, QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
      // The inner block ends the painter before the image is read.
      QPainter painter(&expected);
      LoadIcon("APPICON_L").paint(&painter, expected.rect());
    }
    QImage left = image.copy(QRect(kLeftIcon, QSize(kIconSize, kIconSize)));
    // If the icon came out blank, both images would be white and compare equal, so some content is
    // required first.
    ASSERT_GT(CountIn(left, left.rect(), [](QRgb p) { return !IsWhite(p); }), 100);
    EXPECT_EQ(left, expected);
    QImage mirrored = left.mirrored(true, false);
    int differing = 0, covered = 0, showingThrough = 0;
    for (int y = 0; y < kIconSize; ++y) {
      for (int x = 0; x < kIconSize; ++x) {
        QRgb shown = image.pixel(kRightIcon + QPoint(x, y));
        if (!InText(kRightIcon + QPoint(x, y))) {
          differing += shown != mirrored.pixel(x, y) ? 1 : 0;
        } else if (!IsNeutral(mirrored.pixel(x, y))) {
          // Counts coloured icon pixels that lie under a text cell and must be hidden by it.
          // Neutral ones are left out because they look the same as text or its background. The
          // text starts at 385, so a line has to be wider than 89 pixels to reach the icon at 474.
          ++covered;
          showingThrough += IsNeutral(shown) ? 0 : 1;
        }
      }
    }
    EXPECT_EQ(differing, 0);
    // The text is long enough to run into the right icon's colours, and its cells lie over them.
    EXPECT_GT(covered, 0);
    EXPECT_EQ(showingThrough, 0);
  }

  void ExpectText(const QImage& image) {
    QFontMetrics metrics = BannerMetrics();
    // Each line is looked for from where the one above it, or the frame, ends, so that a line
    // drawn too high is seen to start above its place.
    int from = kFrame.top() + 1;
    for (const Line& line : kLines) {
      SCOPED_TRACE(line.text);
      // With lines at 235 and 250, the cell height must stay below 15.
      ASSERT_LT(from, line.at.y()) << "the lines' cells overlap";
      // Starting beyond the image makes a line with no dark pixel fail the upper bounds below.
      int firstX = image.width(), firstY = image.height();
      for (int y = from; y < line.at.y() + metrics.height(); ++y) {
        for (int x = kBetweenIconsLeft; x <= kBetweenIconsRight; ++x) {
          if (IsDark(image.pixel(x, y))) {
            firstX = std::min(firstX, x);
            firstY = std::min(firstY, y);
          }
        }
      }
      EXPECT_GE(firstX, line.at.x());
      // Two pixels allow for the blank space at the left of the first letter.
      EXPECT_LE(firstX, line.at.x() + 2);
      EXPECT_GE(firstY, line.at.y());
      EXPECT_LT(firstY, line.at.y() + metrics.ascent());
      from = line.at.y() + metrics.height();
    }
  }

  void ExpectBanner(const QImage& image) {
    ExpectFrame(image);
    ExpectIcons(image);
    ExpectText(image);
  }
};

TEST_F(BannerTest, ShowsFrameIconsAndText) { ExpectBanner(Shown()); }

TEST_F(BannerTest, PaintsNothingElse) {
  QImage image = Shown();
  QColor background = window->palette().color(window->backgroundRole());
  std::vector<QRect> controls;
  for (const ControlSpec& row : kControlTable) {
    QWidget* control = GetDlgItem(window.get(), row.id);
    if (!control->isVisible()) continue;
    controls.push_back(control->geometry());
    // A visible control's whole rectangle is exempt from the stray count, so it is first shown to
    // hold some drawing of its own.
    EXPECT_GT(CountIn(image, control->geometry(), [&](QRgb p) { return QColor(p) != background; }),
              0)
        << row.name << " is drawn";
  }
  int stray = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      QPoint point(x, y);
      bool drawn = kFrame.contains(point) ||
                   std::any_of(controls.begin(), controls.end(),
                               [&](const QRect& area) { return area.contains(point); });
      if (!drawn && QColor(image.pixel(point)) != background) ++stray;
    }
  }
  EXPECT_EQ(stray, 0);
}

TEST_F(BannerTest, IsWholeAgainAfterEveryPaint) {
  struct Case {
    const char* name;
    std::function<void()> paint;
  };
  // The second area, columns 360 to 479, cuts through both icons and the text; the third holds the
  // frame's bottom right corner. A clipped paint must fit the pixels left around it.
  const Case cases[] = {
      {"the whole window painted again", [&] { window->repaint(); }},
      {"the icons and text painted again", [&] { window->repaint(QRect(360, 240, 120, 30)); }},
      {"a corner of the frame painted again", [&] { window->repaint(QRect(500, 265, 30, 30)); }},
  };
  QImage before = Shown();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int paints = window->paints;
    c.paint();
    // repaint() paints before it returns, so the counter needs no waiting; it proves that the
    // second picture is not just the old one.
    EXPECT_GT(window->paints, paints);
    QImage after = Shown();
    ExpectBanner(after);
    EXPECT_EQ(after, before);
  }
}

}  // namespace

}  // namespace quavermill
