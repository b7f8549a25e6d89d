#include "dialog_box.h"

#include <QDialog>

int DialogBox(QDialog& dialog) {
  dialog.setModal(true);
  return dialog.exec();
}

void EndDialog(QDialog& dialog, int result) { dialog.done(result); }
