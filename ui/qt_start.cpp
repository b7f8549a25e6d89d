#include "qt_start.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace quavermill {

namespace {

// What Qt has said while it starts, held until it is known whether it started.
struct StartMessages {
  // Why each platform tried could not be used, in the order tried.
  std::vector<std::string> reasons;
  // The last warning since a platform was last given up: why the next one to fail failed.
  std::string pending;
  // What goes to standard error once Qt has started.
  std::vector<std::string> toPrint;
};

// Qt's message handler is one for the whole process: it reaches the messages of the start that
// is under way through this.
StartMessages* g_startMessages = nullptr;

constexpr std::string_view kNotFound = "Could not find the Qt platform plugin \"";
constexpr std::string_view kNotLoaded = "Could not load the Qt platform plugin \"";

// The platform that Qt's message says it gave up, or nothing.
std::string PlatformGivenUp(const std::string& text) {
  if (!text.starts_with(kNotLoaded)) return {};
  std::size_t end = text.find('"', kNotLoaded.size());
  return text.substr(kNotLoaded.size(), end - kNotLoaded.size());
}

// Qt names the folder it searched, which is empty for its own.
std::string WithoutEmptyFolder(std::string text) {
  std::size_t at = text.find(" in \"\"");
  return at == std::string::npos ? text : text.erase(at, 6);
}

std::string ReasonFor(const std::string& platform, const std::string& pending) {
  std::string reason = platform + ": " + (pending.empty() ? "its plugin did not start" : pending);
  if (platform == "xcb" && qEnvironmentVariableIsEmpty("DISPLAY"))
    reason += " (DISPLAY is not set)";
  return reason;
}

[[noreturn]] void ReportFailure(StartMessages& held, const std::string& fatal) {
  if (!held.pending.empty()) held.reasons.push_back(held.pending);
  if (held.reasons.empty()) held.reasons.push_back(fatal.substr(0, fatal.find('\n')));
  std::string line = "quavermill: cannot start the window";
  for (std::size_t i = 0; i < held.reasons.size(); ++i) {
    line += (i == 0 ? ": " : "; ") + held.reasons[i];
  }
  std::fprintf(stderr, "%s\n", line.c_str());
  std::_Exit(1);
}

void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  StartMessages& held = *g_startMessages;
  std::string text = message.trimmed().toStdString();
  if (type == QtFatalMsg) ReportFailure(held, text);
  if (std::string platform = PlatformGivenUp(text); !platform.empty()) {
    held.reasons.push_back(ReasonFor(platform, held.pending));
    held.pending.clear();
  } else if (text.starts_with(kNotFound)) {
    held.reasons.push_back(WithoutEmptyFolder(text));
  } else if (type == QtWarningMsg || type == QtCriticalMsg) {
    held.pending = text;
  }
  if (!context.category || std::string_view(context.category).substr(0, 6) != "qt.qpa") {
    held.toPrint.push_back(qFormatLogMessage(type, context, message).toStdString());
  }
}

}  // namespace

std::unique_ptr<QApplication> StartQt(int& argc, char** argv) {
  StartMessages held;
  g_startMessages = &held;
  qInstallMessageHandler(&HoldStartMessage);
  auto application = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(nullptr);
  g_startMessages = nullptr;
  for (const std::string& line : held.toPrint) std::fprintf(stderr, "%s\n", line.c_str());
  return application;
}

}  // namespace quavermill
