#include "application.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "main_window.h"
#include "platform/destination_file.h"
#include "window_system/message_box.h"

namespace {

// The statuses of a start-up that could not make the window, and of the run left without one.
constexpr int kStatusWindowNotMade = -1;
constexpr int kStatusNoMainWindow = -2;
// The status of a run given more than the one file it can open.
constexpr int kStatusUsage = 2;

// Where no display can be opened, Qt ends the process with a page of its own; the user gets one
// line instead. Other messages of the start go to standard error as Qt formats them; Qt's own
// handler is back once the application is made.
void StartUpMessageHandler(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "quavermill: cannot open a display (is DISPLAY set?)\n");
    std::_Exit(1);
  }
  if (context.category && std::strncmp(context.category, "qt.qpa", 6) == 0) return;
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

bool AskToContinue(int status) {
  std::string text = "Error code = " + std::to_string(status) + ". Continue?";
  return MessageBox(nullptr, text, "Application Error", MB_YESNO | MB_ICONSTOP) == IDYES;
}

}  // namespace

int RunApplication(int argc, char** argv) {
  qInstallMessageHandler(&StartUpMessageHandler);
  QApplication application(argc, argv);
  InstallInterruptCleanup();
  qInstallMessageHandler(nullptr);
  // Qt has taken its own options out of the arguments; what is left is the file to open, if any.
  if (argc > 2) {
    std::fprintf(stderr, "quavermill: only one FILE can be opened\nUsage: quavermill [FILE]\n");
    return kStatusUsage;
  }
  QApplication::setApplicationName("QUAVMILL");
  // Wayland desktops match the window to its menu entry, and so to its icon, by this name.
  QApplication::setDesktopFileName("org.quavermill.Converter");

  std::unique_ptr<MainWindow> window;
  try {
    window = std::make_unique<MainWindow>(argc == 2 ? std::optional<std::string_view>(argv[1])
                                                    : std::nullopt);
  } catch (const std::bad_alloc&) {
    if (AskToContinue(kStatusWindowNotMade)) AskToContinue(kStatusNoMainWindow);
    return 1;
  }
  window->show();
  return application.exec();
}
