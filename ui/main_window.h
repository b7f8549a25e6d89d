#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>

#include "window_system/notification.h"

class SoundImage;

// The program's one window: the file browser, the sample rates and the commands. Every
// notification of its controls is routed to the handler for the control's id.
class MainWindow : public QWidget, public NotificationTarget {
  Q_OBJECT

 public:
  MainWindow();

  void OnNotification(const Notification& notification) override;

  // File browser.
  void OnOk(const Notification& notification);
  void OnFileNameChange(const Notification& notification);
  void OnFileList(const Notification& notification);
  void OnDirectoryList(const Notification& notification);
  // Sample rates.
  void OnStandardRate(const Notification& notification);
  void OnOtherRate(const Notification& notification);
  void OnOtherRateEdit(const Notification& notification);
  // Commands.
  void OnConvert(const Notification& notification);
  void OnTest(const Notification& notification);
  void OnAbout(const Notification& notification);
  void OnExit(const Notification& notification);

 protected:
  // The banner in the lower right corner.
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void SetUp();
  // The accepted rate, or nothing once the rejection has been shown.
  std::optional<std::int32_t> ReadSampleRate();
  void FitOuterSize();
  void Play(const SoundImage& image);

  // While a sound plays, no handler runs: even a change of focus that the window manager makes
  // is not acted on.
  bool m_playing = false;
};
