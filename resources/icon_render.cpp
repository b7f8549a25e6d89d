// Renders the window's icon for the desktop's icon theme, at build time, from the same XPM that
// the program carries: the installed icon then never drifts from the one on the window, and no
// image tool beyond Qt is needed to build.
//
// Usage: icon_render ICON.xpm OUT.png SIZE   (SIZE a whole multiple of the icon's own size)
//        icon_render ICON.xpm OUT.svg        (one square per pixel, sharp at any size)
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "icon_render: %s\n", message.c_str());
  return 1;
}

// Each run of equal pixels in a row is one rectangle, which keeps the file small; crisp edges keep
// the picture's hard pixel steps at every scale instead of blurring them.
bool WriteSvg(const QImage& image, const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QTextStream out(&file);
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << image.width() << "\" height=\""
      << image.height() << "\" viewBox=\"0 0 " << image.width() << ' ' << image.height()
      << "\" shape-rendering=\"crispEdges\">\n";
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width();) {
      QRgb pixel = image.pixel(x, y);
      int end = x + 1;
      while (end < image.width() && image.pixel(end, y) == pixel) ++end;
      if (qAlpha(pixel) != 0) {
        out << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << end - x
            << "\" height=\"1\" fill=\"" << QColor(pixel).name() << "\"/>\n";
      }
      x = end;
    }
  }
  out << "</svg>\n";
  out.flush();
  return out.status() == QTextStream::Ok && file.flush();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return Fail("usage: icon_render ICON.xpm OUT.png SIZE | OUT.svg");
  QImage image(QString::fromLocal8Bit(argv[1]), "XPM");
  if (image.isNull()) return Fail(std::string("cannot read ") + argv[1]);
  image = image.convertToFormat(QImage::Format_ARGB32);
  QString out = QString::fromLocal8Bit(argv[2]);

  if (argc == 3) {
    if (!WriteSvg(image, out)) return Fail(std::string("cannot write ") + argv[2]);
    return 0;
  }
  int size = std::atoi(argv[3]);
  // Only whole multiples keep every pixel of the picture a sharp square of equal size.
  if (size <= 0 || size % image.width() != 0 || size % image.height() != 0) {
    return Fail(std::string("size is not a whole multiple of the icon's: ") + argv[3]);
  }
  if (!image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(out, "PNG")) {
    return Fail(std::string("cannot write ") + argv[2]);
  }
  return 0;
}
