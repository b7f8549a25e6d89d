#include "main_window.h"

void MainWindow::paintEvent(QPaintEvent*) {}
