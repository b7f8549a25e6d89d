#include "icons.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <cstdio>
#include <vector>

namespace quavermill {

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

// The pictures are XPM source, and are taken as the lines of such a picture: an image reader
// would load every image plugin there is to ask each whether it reads them. A picture whose
// header asks for more lines than it has is none.
QImage ReadXpm(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray text = file.readAll();
  std::vector<QByteArray> lines;
  for (qsizetype start = text.indexOf('"'); start >= 0;) {
    qsizetype end = text.indexOf('"', start + 1);
    if (end < 0) break;
    lines.push_back(text.mid(start + 1, end - start - 1));
    start = text.indexOf('"', end + 1);
  }
  int width = 0, height = 0, colours = 0;
  if (lines.empty() ||
      std::sscanf(lines[0].constData(), "%d %d %d", &width, &height, &colours) != 3 || height < 0 ||
      colours < 0 ||
      lines.size() < 1 + static_cast<std::size_t>(colours) + static_cast<std::size_t>(height)) {
    return {};
  }
  std::vector<const char*> rows;
  for (const QByteArray& line : lines) rows.push_back(line.constData());
  return QImage(rows.data());
}

void AddPicture(QIcon& icon, const QString& path) {
  QImage picture = ReadXpm(path);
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

}  // namespace quavermill
