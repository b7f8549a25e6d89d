#include "icons.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QPixmap>

namespace {

// Each picture is decoded once in a process, however often it is drawn: the window's icon and the
// banner share APPICON_L. Kept until the application ends, with the pixmaps it owns.
QHash<QString, QIcon>& Loaded() {
  static QHash<QString, QIcon>* loaded = nullptr;
  if (!loaded) {
    loaded = new QHash<QString, QIcon>;
    qAddPostRoutine([] {
      delete loaded;
      loaded = nullptr;
    });
  }
  return *loaded;
}

// The pictures are XPM, and said to be: a name without a suffix would have Qt ask the MIME
// database what it is and load every image plugin to try it on the bytes.
void AddPicture(QIcon& icon, const QString& path) {
  QImageReader reader(path, "XPM");
  QImage picture = reader.read();
  if (!picture.isNull()) icon.addPixmap(QPixmap::fromImage(std::move(picture)));
}

}  // namespace

QIcon LoadIcon(const char* name) {
  QString path = QString(":/icons/") + name;
  auto found = Loaded().constFind(path);
  if (found != Loaded().constEnd()) return *found;
  QIcon icon;
  AddPicture(icon, path);
  // Where the picture was drawn again at a title bar's or a taskbar's size, the window manager gets
  // those pixels too, instead of the 32 halved.
  for (int size : {16, 24}) {
    QString drawn = path + "_" + QString::number(size);
    if (QFile::exists(drawn)) AddPicture(icon, drawn);
  }
  Loaded().insert(path, icon);
  return icon;
}
