#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>

#include "ui/control_ids.h"
#include "window_fixture.h"
#include "window_system/window_services.h"

namespace quavermill {

namespace {

// Inside the banner's frame, below its lines and between its icons; and a point of its edge.
const QPoint kInsideBanner(430, 268);
const QPoint kBannerEdge(339, 250);
// Above and left of every group box: only the window's own background is drawn there.
const QPoint kBareWindow(2, 2);

struct PaletteCase {
  const char* name;
  QPalette palette;
};

// A desktop's dark theme, as Adwaita's dark variant colours a window: a dark base a little darker
// than the window, light text.
QPalette DarkPalette() {
  QPalette palette(QColor(0x35, 0x35, 0x35), QColor(0x35, 0x35, 0x35));
  palette.setColor(QPalette::Base, QColor(0x2d, 0x2d, 0x2d));
  palette.setColor(QPalette::AlternateBase, QColor(0x2d, 0x2d, 0x2d));
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(role, QColor(0xee, 0xee, 0xec));
  }
  return palette;
}

// Every control as the palette colours it.
class PaletteTest : public WindowTest, public testing::WithParamInterface<PaletteCase> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    m_saved = QApplication::palette();
    QApplication::setPalette(GetParam().palette);
    // The window takes the new palette from an event of its own.
    QApplication::processEvents();
  }
  void TearDown() override {
    QApplication::setPalette(m_saved);
    WindowTest::TearDown();
  }

  QImage Shown() {
    window->repaint();
    return window->screen()
        ->grabWindow(window->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }

  // The middle of the radio button's circle and a point just above the circle, in the window.
  std::pair<QPoint, QPoint> CircleAndAbove(int id) {
    QWidget* radio = GetDlgItem(window.get(), id);
    QStyleOption option;
    option.initFrom(radio);
    QRect circle = radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
    QPoint above(circle.center().x(), circle.top() - 3);
    return {radio->mapTo(window.get(), circle.center()), radio->mapTo(window.get(), above)};
  }

 private:
  QPalette m_saved;
};

TEST_P(PaletteTest, EveryRateCircleStandsOutFromTheWindow) {
  QImage image = Shown();
  for (int id : {ControlId::Rate22000Radio, ControlId::Rate11000Radio, ControlId::Rate7330Radio,
                 ControlId::Rate5500Radio, ControlId::OtherRateRadio}) {
    SCOPED_TRACE(GetDlgItem(window.get(), id)->objectName().toStdString());
    auto [circle, above] = CircleAndAbove(id);
    EXPECT_NE(image.pixel(circle), image.pixel(above));
  }
}

// The field and the lists are filled as the palette's base, framed against the window.
TEST_P(PaletteTest, TheFieldAndTheListsStandOutFromTheWindow) {
  QImage image = Shown();
  for (int id : {ControlId::FileNameEdit, ControlId::FileList, ControlId::DirectoryList}) {
    QWidget* control = GetDlgItem(window.get(), id);
    SCOPED_TRACE(control->objectName().toStdString());
    QPoint inside = control->geometry().bottomRight() - QPoint(5, 5);
    EXPECT_NE(image.pixel(inside), image.pixel(kBareWindow));
  }
}

TEST_P(PaletteTest, TheBannerStaysABlackFramedWhiteBox) {
  QImage image = Shown();
  EXPECT_EQ(image.pixel(kInsideBanner) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(image.pixel(kBannerEdge) & 0xFFFFFF, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Palettes, PaletteTest,
    testing::Values(PaletteCase{"TheStylesOwn", QApplication::style()->standardPalette()},
                    PaletteCase{"Dark", DarkPalette()}),
    [](const testing::TestParamInfo<PaletteCase>& test) { return std::string(test.param.name); });

}  // namespace

}  // namespace quavermill
