#include "dialog_box.h"

#include <QDialog>

int DialogBox(QDialog& dialog) {
  FrameAsModalBox(dialog, WithoutCloseBox);
  dialog.setModal(true);
  int result = dialog.exec();
  if (QWidget* owner = dialog.parentWidget()) owner->activateWindow();
  return result;
}

void EndDialog(QDialog& dialog, int result) { dialog.done(result); }

void FrameAsModalBox(QDialog& box, BoxCloseButton closeButton) {
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (closeButton) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  box.setWindowFlags(flags);
}
