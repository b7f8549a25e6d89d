#include "icons.h"

#include <QFile>

QIcon LoadIcon(const char* name) {
  QString path = QString(":/icons/") + name;
  QIcon icon(path);
  // Where the picture was drawn again at a title bar's or a taskbar's size, the window manager gets
  // those pixels too, instead of the 32 halved.
  for (const char* size : {"_16", "_24"}) {
    if (QFile::exists(path + size)) icon.addFile(path + size);
  }
  return icon;
}
