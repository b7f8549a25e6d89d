#include "main_window.h"

void MainWindow::OnAbout(const Notification&) {}
