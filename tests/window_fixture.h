#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "test_support.h"
#include "ui/main_window.h"

namespace quavermill {

// The program's window that keeps every notification reaching it before routing it, and counts
// its paints, so that a test knows one happened.
class SpyWindow : public MainWindow {
  Q_OBJECT

 public:
  using MainWindow::MainWindow;
  void OnNotification(const Notification& notification) override;

  std::vector<Notification> seen;
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The window shown and active, as a person finds it, with a fresh temporary directory as the
// current one. FillDirectory makes what the window is to list before it is made.
class WindowTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  virtual void FillDirectory() {}
  // A new window in place of the one open, as a new run of the program makes it.
  void OpenWindow(std::optional<std::string_view> startFile = std::nullopt);

  TempDir dir;
  std::optional<ScopedCurrentDirectory> current;
  std::unique_ptr<SpyWindow> window;
};

}  // namespace quavermill
