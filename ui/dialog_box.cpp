/*
 * Maps DialogBox and EndDialog onto QDialog: the result given to done is what exec returns.
 */
#include "dialog_box.h"

#include <QDialog>

int DialogBox(QDialog& dialog) {
  dialog.setModal(true);
  int result = dialog.exec();
  if (QWidget* owner = dialog.parentWidget()) owner->activateWindow();
  return result;
}

void EndDialog(QDialog& dialog, int result) { dialog.done(result); }
