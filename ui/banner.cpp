#include "main_window.h"
#include "window_system/accessibility.h"
#include "window_system/drawing.h"
#include "window_system/icons.h"

namespace quavermill {

namespace {

constexpr std::string_view kTitle = "Quavermill " QUAVERMILL_SERIES;
constexpr std::string_view kCredit = "By Tobias Arkwell";

}  // namespace

// Its two lines make one label, read together as a person reads them: Orca leaves a label of
// fewer than three words unread when it reads out a dialog, and the first line is two.
void MainWindow::PresentBanner() {
  PresentPaintedText(this, QRect(339, 220, 173, 55),
                     QString::fromStdString(std::string(kTitle) + " " + std::string(kCredit)));
}

void MainWindow::paintEvent(QPaintEvent*) {
  // Drawn whole on every paint, whatever part is being painted: the context's clipping keeps it
  // to that part, and nothing is kept from one paint to the next.
  DrawingContext dc(this);
  Rectangle(dc, 339, 220, 511, 274);
  DrawIcon(dc, 345, 230, LoadIcon("APPICON_L"));
  DrawIcon(dc, 474, 230, LoadIcon("APPICON_R"));
  Font bannerFont =
      CreateFont(12, 6, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "HELV");
  Font oldFont = SelectObject(dc, bannerFont);
  // After the icons, so that where a line runs into the right one it lies over it.
  TextOut(dc, 385, 235, kTitle, static_cast<int>(kTitle.size()));
  TextOut(dc, 385, 250, kCredit, static_cast<int>(kCredit.size()));
  SelectObject(dc, oldFont);
  DeleteObject(bannerFont);
}

}  // namespace quavermill
