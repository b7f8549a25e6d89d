#include "dialog_box.h"

#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <cmath>

namespace quavermill {

int DialogBox(QDialog& dialog) {
  // A new frame puts the frame's corner where the client area's was: a box already placed is put
  // back by its client area.
  QRect place = dialog.geometry();
  FrameAsModalBox(dialog, WithoutCloseBox);
  if (dialog.testAttribute(Qt::WA_Moved)) dialog.setGeometry(place);
  dialog.setModal(true);
  int result = dialog.exec();
  if (QWidget* owner = dialog.parentWidget()) owner->activateWindow();
  return result;
}

void EndDialog(QDialog& dialog, int result) { dialog.done(result); }

namespace {

// Rounded to the nearest pixel, halves away from zero, as the platform scales units.
int Scale(int units, int base, int divisor) {
  return static_cast<int>(std::lround(static_cast<double>(units) * base / divisor));
}

}  // namespace

void LayOutFromTemplate(QDialog& box) {
  // As the platform measures a dialog's font: an x unit is a quarter of the average width of the
  // 52 letters a-z and A-Z (rounded to whole pixels), a y unit an eighth of the character height.
  QFontMetrics metrics = box.fontMetrics();
  const int baseX = static_cast<int>(std::lround(
      metrics.horizontalAdvance("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") / 52.0));
  const int baseY = metrics.height();
  auto toPixels = [&](const QRect& units) {
    return QRect(Scale(units.x(), baseX, 4), Scale(units.y(), baseY, 8),
                 Scale(units.width(), baseX, 4), Scale(units.height(), baseY, 8));
  };
  for (QWidget* control : box.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    QRect place = toPixels(control->geometry());
    if (auto* label = qobject_cast<QLabel*>(control); label && !label->pixmap().isNull()) {
      place.setSize(label->pixmap().deviceIndependentSize().toSize());
    }
    control->setGeometry(place);
    // Controls made earlier lie above those made later, where they overlap.
    control->lower();
  }
  QRect client = toPixels({box.property("templatePosition").toPoint(), box.size()});
  if (QWidget* owner = box.parentWidget()) client.moveTopLeft(owner->mapToGlobal(client.topLeft()));
  box.setGeometry(client);
  box.setFixedSize(client.size());
}

void FrameAsModalBox(QDialog& box, BoxCloseButton closeButton) {
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (closeButton) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  box.setWindowFlags(flags);
}

}  // namespace quavermill
