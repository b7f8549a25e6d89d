#include "application.h"

#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <variant>

#include "main_window.h"
#include "platform/files/interrupt_cleanup.h"
#include "platform/system/failure.h"
#include "qt_start.h"
#include "start_arguments.h"
#include "window_system/message_box.h"

namespace quavermill {

namespace {

// The statuses of a start-up that could not make the window, and of the run left without one.
constexpr int kStatusWindowNotMade = -1;
constexpr int kStatusNoMainWindow = -2;
constexpr int kStatusUsage = 2;

bool AskToContinue(int status) {
  std::string text = "Error code = " + std::to_string(status) + ". Continue?";
  return MessageBox(nullptr, text, "Application Error", MB_YESNO | MB_ICONSTOP) == IDYES;
}

// The help or the version, on standard output; one that could not be written is a failure.
int Print(const char* text) {
  if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  std::fprintf(stderr, "quavermill: cannot write to standard output: %s\n",
               ReasonOf(errno).c_str());
  return 1;
}

// GNU's two lines, as cp and ls print them.
int ToldMisuse(const StartUsageError& misuse) {
  std::fprintf(stderr, "quavermill: %s\nTry 'quavermill --help' for more information.\n",
               misuse.reason.c_str());
  return kStatusUsage;
}

int RunWindow(QApplication& application, std::optional<std::string_view> file,
              std::unique_ptr<DirectorySnapshot> directories) {
  QApplication::setApplicationName("QUAVMILL");
  // Wayland desktops match the window to its menu entry, and so to its icon, by this name.
  QApplication::setDesktopFileName("org.quavermill.Converter");

  std::unique_ptr<MainWindow> window;
  try {
    window = std::make_unique<MainWindow>(file, std::move(directories));
  } catch (const std::bad_alloc&) {
    if (AskToContinue(kStatusWindowNotMade)) AskToContinue(kStatusNoMainWindow);
    return 1;
  }
  window->show();
  return application.exec();
}

}  // namespace

int RunApplication(int argc, char** argv, std::unique_ptr<DirectorySnapshot> directories) {
  StartArguments arguments = ReadStartArguments(argc, argv);
  if (std::holds_alternative<ShowHelp>(arguments)) return Print(kWindowUsage);
  if (std::holds_alternative<ShowVersion>(arguments)) return Print(kWindowVersion);
  StartWindow& start = std::get<StartWindow>(arguments);
  if (std::optional<StartUsageError> misuse = MisuseOnAnyPlatform(start)) {
    return ToldMisuse(*misuse);
  }
  int qtArgc = static_cast<int>(start.forQt.size()) - 1;
  std::unique_ptr<QApplication> application = StartQt(qtArgc, start.forQt.data());
  InstallInterruptCleanup();
  // Qt has taken its own options out of the arguments; what is left is the file to open, if any.
  auto file = FileToOpen(qtArgc, start.forQt.data(), start.afterDashes);
  if (auto* misuse = std::get_if<StartUsageError>(&file)) return ToldMisuse(*misuse);
  const std::optional<std::string>& name = std::get<std::optional<std::string>>(file);
  return RunWindow(*application, name ? std::optional<std::string_view>(*name) : std::nullopt,
                   std::move(directories));
}

}  // namespace quavermill
