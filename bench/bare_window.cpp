// The least a Qt window costs to start: what the converter's own start is measured against.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle("Quavermill Converter");
  window.setFixedSize(520, 330);
  window.show();
  return application.exec();
}
