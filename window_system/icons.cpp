#include "icons.h"

#include <QFile>

QIcon LoadIcon(const char* name) {
  QString path = QString(":/icons/") + name;
  QIcon icon(path);
  // Where the picture was drawn again at a title bar's or a taskbar's size, the window manager gets
  // those pixels too, instead of the 32 halved. Given their sizes, they are read only when asked
  // for, not by a paint that draws the 32.
  for (int size : {16, 24}) {
    QString drawn = path + "_" + QString::number(size);
    if (QFile::exists(drawn)) icon.addFile(drawn, QSize(size, size));
  }
  return icon;
}
