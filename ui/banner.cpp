#include "main_window.h"
#include "window_system/drawing.h"
#include "window_system/icons.h"

namespace quavermill {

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
  constexpr std::string_view title = "Quavermill " QUAVERMILL_SERIES;
  TextOut(dc, 385, 235, title, static_cast<int>(title.size()));
  TextOut(dc, 385, 250, "By Tobias Arkwell", 17);
  SelectObject(dc, oldFont);
  DeleteObject(bannerFont);
}

}  // namespace quavermill
