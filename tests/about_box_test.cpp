/*
 * Pins down what the About box shows, where it lies, which input ends it and how it treats the
 * window that owns it. The first tests check the text and icon helpers directly; the others open
 * the real box through WhileOpen. That helper leaves a callback for the next modal box, presses or
 * notifies the About button, and gets control back once the box has ended. The lambda given to it
 * therefore runs inside the box's modal loop, and whatever a test wants to compare afterwards has
 * to be copied out through captured references.
 */
#include "ui/about_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "platform/system/system_memory.h"
#include "test_support.h"
#include "ui/control_ids.h"
#include "ui/listings.h"
#include "widget_test_support.h"
#include "window_fixture.h"
#include "window_system/icons.h"
#include "window_system/window_services.h"

namespace quavermill {

namespace fs = std::filesystem;

namespace {

// Enhanced wins over standard, and WF_PMODE without either still reads as Real Mode. A flag moved
// up by 16 bits does not count, so (WF_ENHANCED << 16) | WF_STANDARD gives "Standard Mode".
TEST(AboutModeTextTest, FollowsTheModeFlagsOfTheLowHalfOnly) {
  struct Case {
    std::uint32_t flags;
    const char* text;
  };
  const Case cases[] = {
      {WF_ENHANCED, "Enhanced Mode"},
      {WF_PMODE | WF_STANDARD | WF_ENHANCED | WF_PAGING, "Enhanced Mode"},
      {WF_PMODE | WF_STANDARD, "Standard Mode"},
      {WF_PMODE, "Real Mode"},
      {0, "Real Mode"},
      {WF_ENHANCED << 16, "Real Mode"},
      {(WF_ENHANCED << 16) | WF_STANDARD, "Standard Mode"},
  };
  for (const Case& c : cases) EXPECT_EQ(ModeText(c.flags), c.text) << std::hex << c.flags;
}

TEST(AboutMemoryTextTest, IsTheCountInPlainDigits) {
  struct Case {
    std::int64_t bytes;
    const char* text;
  };
  // The last count is above 4294967295, so passing through 32 bits anywhere would change its
  // digits.
  const Case cases[] = {
      {0, "0 Bytes Free"},
      {1048576, "1048576 Bytes Free"},
      {5'000'000'000, "5000000000 Bytes Free"},
  };
  for (const Case& c : cases) EXPECT_EQ(FreeMemoryText(c.bytes), c.text);
}

// One common format with unpremultiplied colours lets whole images be compared and alpha be read
// pixel by pixel.
QImage IconImage(const char* name) {
  return LoadIcon(name).pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(AboutIconTest, RightIconMirrorsTheLeftInTheSixteenColours) {
  // The entries have no alpha byte, which is why a pixel is masked with 0xFFFFFF before it is
  // looked up.
  const QList<QRgb> palette = {
      0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
      0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
  };
  QImage left = IconImage("APPICON_L");
  QImage right = IconImage("APPICON_R");
  ASSERT_EQ(left.size(), QSize(32, 32));
  EXPECT_EQ(right, left.mirrored(true, false));
  EXPECT_EQ(qAlpha(left.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(left.pixel(31, 0)), 0);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      QRgb pixel = left.pixel(x, y);
      // A fully transparent pixel shows no colour, so it is exempt from the palette; any other
      // must be fully opaque, which smoothing or scaling would break.
      if (qAlpha(pixel) == 0) continue;
      EXPECT_EQ(qAlpha(pixel), 255) << x << "," << y;
      EXPECT_TRUE(palette.contains(pixel & 0xFFFFFF)) << x << "," << y;
    }
  }
}

// The controls of the template, in its order.
const char* const kTemplateOrder[] = {"AboutVersionText", "AboutMemoryText", "AboutOkButton",
                                      "AboutModeText",    "AboutCreditText", "AboutIcon"};

class AboutBoxTest : public WindowTest {
 protected:
  QWidget* Control(int id) { return GetDlgItem(window.get(), id); }
  // A person's click, at a point of the window.
  static void ClickAt(QWidget* window, QPoint point) {
    // Sent to the window's handle rather than to a widget, the click passes through Qt's own modal
    // blocking and its search for the widget under the point.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, point);
  }
  static void ClickOk(QWidget* box) {
    // geometry() is in the parent's coordinates, which fit the box because the button is its
    // direct child.
    ClickAt(box, box->findChild<QWidget*>("AboutOkButton")->geometry().center());
  }
  // Goes to whatever holds the focus, so some widget must have it; WhileOpen waits for that before
  // it runs an action.
  static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }
  // A click on About... moves the focus to it; a notification of it leaves the focus where it was.
  enum class Opening { ByAClick, ByANotification };
  // Runs the action while the box is open, then ends the box with OK if the action left it open.
  void WhileOpen(const std::function<void(QWidget* box)>& action,
                 Opening opening = Opening::ByAClick) {
    bool opened = false;
    // A box that failed to open must not be answered in a later test.
    auto waiting = std::make_shared<bool>(true);
    // The callback can outlive this call if no box opens. By then the locals captured by reference
    // are gone, so the flag is held by value and tested before any of them is touched.
    WhenModalOpens([&, waiting](QWidget* box) {
      if (!*waiting) return;
      opened = true;
      // A person acts once the box is there with the focus in it, which a slow machine (or a
      // sanitizer build) shows a while after the box has become modal.
      EXPECT_TRUE(QTest::qWaitForWindowActive(box));
      EXPECT_TRUE(Eventually([box] {
        return QApplication::focusWidget() && QApplication::focusWidget()->window() == box;
      }));
      action(box);
      if (box->isVisible()) ClickOk(box);
      // Whatever the action did, the box must not outlive its test.
      if (box->isVisible()) static_cast<QDialog*>(box)->done(0);
    });
    QWidget* about = Control(ControlId::AboutButton);
    if (opening == Opening::ByAClick) {
      // The modal loop runs inside this call, so the callback has come and gone by the time it
      // returns and opened can be checked at once.
      ClickAt(window.get(), about->geometry().center());
    } else {
      window->OnNotification({ControlId::AboutButton, about, BN_CLICKED});
    }
    *waiting = false;
    EXPECT_TRUE(opened);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
};

TEST_F(AboutBoxTest, ShowsTheVersionCreditModeAndFreeMemory) {
  QString caption;
  std::map<int, std::string> texts;
  QImage picture;
  QRect iconPlace;
  WhileOpen([&](QWidget* box) {
    caption = box->windowTitle();
    for (int id : {306, 305, 302, 301, 1}) texts[id] = GetDlgItemText(box, id, 256);
    picture = box->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    iconPlace = GetDlgItem(box, -1)->geometry();
  });
  EXPECT_EQ(caption, "Quavermill Converter");
  EXPECT_EQ(texts[306], "Quavermill Converter " QUAVERMILL_SERIES);
  EXPECT_EQ(texts[305], "By Tobias Arkwell");
  // The premise of the next expectation: ModeText gives "Enhanced Mode" just for flags with this
  // one set.
  EXPECT_TRUE(GetWinFlags() & WF_ENHANCED);
  EXPECT_EQ(texts[302], "Enhanced Mode");
  // The amount differs from run to run, so only its form is checked; the anchors rule out a sign,
  // digit grouping or a larger unit.
  EXPECT_TRUE(QRegularExpression("^[0-9]+ Bytes Free$")
                  .match(QString::fromStdString(texts[301]))
                  .hasMatch())
      << texts[301];
  EXPECT_EQ(texts[1], "OK");

  // The icon whole, at its own size, from the top left of its place.
  QImage icon = IconImage("APPICON_L");
  ASSERT_EQ(iconPlace.size(), QSize(32, 32));
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Where the icon is not opaque the box's background shows through, so those pixels have no
      // fixed colour to compare.
      if (qAlpha(icon.pixel(x, y)) == 255) {
        ASSERT_EQ(picture.pixel(iconPlace.topLeft() + QPoint(x, y)), icon.pixel(x, y))
            << x << "," << y;
      }
    }
  }
}

TEST_F(AboutBoxTest, LiesAtItsPlaceInDialogUnitsOverTheOwnersClientArea) {
  struct Place {
    const char* name;
    QRect units;
  };
  const Place places[] = {
      {"AboutVersionText", {0, 9, 127, 11}}, {"AboutMemoryText", {0, 65, 127, 11}},
      {"AboutOkButton", {44, 79, 38, 17}},   {"AboutModeText", {0, 54, 127, 11}},
      {"AboutCreditText", {0, 21, 127, 11}},
  };
  WhileOpen([&](QWidget* box) {
    // The font comes first because every expected position below is measured from it.
    EXPECT_EQ(QFontInfo(box->font()).pointSize(), 8);
    EXPECT_FALSE(QFontInfo(box->font()).fixedPitch());
    // The platform's units: a quarter of the letters' average width, an eighth of the height.
    QFontMetrics metrics(box->font());
    // The average is rounded to whole pixels before it is divided: 5.6 becomes 6 and gives a unit
    // of 1.5, not 1.4.
    const int averageWidth = static_cast<int>(std::lround(
        metrics.horizontalAdvance("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") / 52.0));
    const double unitX = averageWidth / 4.0;
    const double unitY = metrics.height() / 8.0;
    auto pixels = [&](QRect units) {
      auto scaled = [](int count, double unit) {
        return static_cast<int>(std::lround(count * unit));
      };
      // Position and size are rounded separately. With an average width of 6 and a height of 16
      // the units are 1.5 and 2, so the OK button's {44, 79, 38, 17} becomes {66, 158, 57, 34}. A
      // left edge of 57 gives 86 and a width of 127 gives 191, which together are 277, although
      // 184 units at once would make 276.
      return QRect(scaled(units.x(), unitX), scaled(units.y(), unitY), scaled(units.width(), unitX),
                   scaled(units.height(), unitY));
    };
    for (const Place& place : places) {
      EXPECT_EQ(box->findChild<QWidget*>(place.name)->geometry(), pixels(place.units))
          << place.name;
    }
    // Only the icon's corner is in dialog units; its size stays 32 by 32 pixels whatever the font.
    EXPECT_EQ(box->findChild<QWidget*>("AboutIcon")->geometry(),
              QRect(pixels({55, 33, 0, 0}).topLeft(), QSize(32, 32)));
    QRect client = pixels({57, 36, 127, 100});
    // geometry() leaves out the title bar and frame, so this is the distance between the two
    // client areas.
    EXPECT_EQ(box->geometry().topLeft() - window->mapToGlobal(QPoint(0, 0)), client.topLeft());
    EXPECT_EQ(box->size(), client.size());
    // Equal limits mean that the box cannot be resized.
    EXPECT_EQ(box->minimumSize(), box->maximumSize());
    Qt::WindowFlags flags = box->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & (Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowMaximizeButtonHint));
  });
}

TEST_F(AboutBoxTest, ControlsHaveTheTemplatesIdsAndKeyboardOrder) {
  // Runs parallel to kTemplateOrder: 1 belongs to AboutOkButton and -1 to AboutIcon.
  const int ids[] = {306, 301, 1, 302, 305, -1};
  WhileOpen([&](QWidget* box) {
    std::vector<std::string> chain;
    // The focus chain is a ring, so the walk ends on coming back to the box. Widgets nested deeper
    // than its direct children are passed over, as they are no controls of the template.
    for (QWidget* w = box->nextInFocusChain(); w != box; w = w->nextInFocusChain()) {
      if (w->parentWidget() == box) chain.push_back(w->objectName().toStdString());
    }
    EXPECT_EQ(chain,
              std::vector<std::string>(std::begin(kTemplateOrder), std::end(kTemplateOrder)));
    for (std::size_t i = 0; i < chain.size(); ++i) {
      EXPECT_EQ(GetDlgCtrlID(box->findChild<QWidget*>(kTemplateOrder[i])), ids[i])
          << kTemplateOrder[i];
    }
    // OK is the only stop for Tab, either way round.
    QWidget* ok = box->findChild<QWidget*>("AboutOkButton");
    EXPECT_EQ(QApplication::focusWidget(), ok);
    Key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), ok);
    Key(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), ok);
  });
}

TEST_F(AboutBoxTest, OnlyEnterSpaceOnOkAndAClickOnOkEndIt) {
  struct Case {
    const char* name;
    std::function<void(QWidget* box)> act;
    bool ends;
  };
  const Case cases[] = {
      {"Enter on OK", [](QWidget*) { Key(Qt::Key_Return); }, true},
      {"keypad Enter on OK", [](QWidget*) { Key(Qt::Key_Enter, Qt::KeypadModifier); }, true},
      {"Enter to the box", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); }, true},
      {"Space on OK", [](QWidget*) { Key(Qt::Key_Space); }, true},
      {"a click on OK", [](QWidget* box) { ClickOk(box); }, true},
      {"Escape on OK", [](QWidget*) { Key(Qt::Key_Escape); }, false},
      {"Escape to the box", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
      {"a click on the credit",
       [](QWidget* box) {
         ClickAt(box, box->findChild<QWidget*>("AboutCreditText")->geometry().center());
       },
       false},
      // What the window manager sends for its close box and for Alt+F4.
      {"a close request to its window",
       [](QWidget* box) {
         QCloseEvent request;
         QCoreApplication::sendEvent(box->windowHandle(), &request);
         // A close event left unaccepted tells Qt to keep the window open.
         EXPECT_FALSE(request.isAccepted());
       },
       false},
      {"close()", [](QWidget* box) { EXPECT_FALSE(box->close()); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool ended = false;
    bool endedByOkAfterwards = false;
    WhileOpen([&](QWidget* box) {
      c.act(box);
      // Lets anything the act has queued take effect before the box's visibility is read.
      QCoreApplication::processEvents();
      ended = !box->isVisible();
      if (ended) return;
      // After an act that should not end the box, Enter must still do so, which shows that the box
      // kept its focus and still answers.
      Key(Qt::Key_Return);
      endedByOkAfterwards = !box->isVisible();
    });
    EXPECT_EQ(ended, c.ends);
    // If the box has ended already, the second flag was never set and says nothing.
    if (!c.ends) {
      EXPECT_TRUE(endedByOkAfterwards);
    }
  }
}

TEST_F(AboutBoxTest, TheWindowTakesNoInputWhileItIsOpenAndIsStillPainted) {
  QLineEdit* field = window->findChild<QLineEdit*>("FileNameEdit");
  // With the focus in the field, an X that got through would change its text; opening by a
  // notification keeps it there.
  field->setFocus();
  bool painted = false;
  WhileOpen(
      [&](QWidget*) {
        window->seen.clear();
        // The keys go to the owner's window handle because sending them straight to the field
        // would bypass the modal blocking under test.
        QTest::keyClick(window->windowHandle(), Qt::Key_X);
        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        QTest::keyClick(window->windowHandle(), Qt::Key_X, Qt::AltModifier);
        ClickAt(window.get(), Control(ControlId::ExitButton)->geometry().center());
        int paints = window->paints;
        window->update();
        // update() merely asks for a paint, so the counter has to be waited for.
        painted = Eventually([&] { return window->paints > paints; });
      },
      Opening::ByANotification);
  EXPECT_TRUE(painted);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(field->text(), "*.*");
  // Read after the box has closed, so input held back and delivered late would show up too.
  EXPECT_TRUE(window->seen.empty());
}

TEST_F(AboutBoxTest, TheFocusComesBackToTheControlThatHadIt) {
  struct Case {
    const char* focused;
    Opening opening;
  };
  const Case cases[] = {{"FileNameEdit", Opening::ByANotification},
                        {"DirectoryList", Opening::ByANotification},
                        {"AboutButton", Opening::ByAClick}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focused);
    QWidget* control = window->findChild<QWidget*>(c.focused);
    control->setFocus();
    // Without this premise, a focus that was never there could not be said to come back.
    ASSERT_EQ(QApplication::focusWidget(), control);
    WhileOpen([](QWidget*) {}, c.opening);
    // The window becomes active again through the window system, which may take a few turns of the
    // event loop.
    EXPECT_TRUE(Eventually([&] { return QApplication::focusWidget() == control; }));
    EXPECT_EQ(QApplication::activeWindow(), window.get());
  }
}

}  // namespace

}  // namespace quavermill
