/*
 * Drives Qt's stack of override cursors, holding it to one entry at most.
 */
#include "cursor.h"

#include <QGuiApplication>

namespace quavermill {

QCursor LoadCursor(std::nullptr_t, SystemCursor cursor) {
  return QCursor(cursor == IDC_WAIT ? Qt::WaitCursor : Qt::ArrowCursor);
}

void SetCursor(const QCursor& cursor) {
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  // An arrow override would mask each widget's own cursor.
  if (cursor.shape() != Qt::ArrowCursor) QGuiApplication::setOverrideCursor(cursor);
}

}  // namespace quavermill
