/*
 * Opens the main window for a test and watches it: SpyWindow records or counts, then hands on to
 * MainWindow, so the window still behaves as usual.
 */
#include "window_fixture.h"

#include <QTest>

#include "engine/conversion_error.h"

namespace quavermill {

void SpyWindow::OnNotification(const Notification& notification) {
  seen.push_back(notification);
  MainWindow::OnNotification(notification);
}

void SpyWindow::paintEvent(QPaintEvent* event) {
  ++paints;
  MainWindow::paintEvent(event);
}

void WindowTest::SetUp() {
  FillDirectory();
  current.emplace(dir.path());
  TakeConversionMessage();
  OpenWindow();
}

void WindowTest::OpenWindow(std::optional<std::string_view> startFile) {
  window = std::make_unique<SpyWindow>(startFile);
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
}

void WindowTest::TearDown() {
  // The window goes first, while its directory is still the current one.
  window.reset();
  current.reset();
}

}  // namespace quavermill
