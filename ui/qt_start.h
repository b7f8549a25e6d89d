#pragma once

#include <QApplication>
#include <memory>

namespace quavermill {

// Qt's application, made on the arguments, from which it takes its own options. Where it cannot
// start (no such platform plugin, or one that cannot reach its display), says why in one line on
// standard error, with Qt's reasons, and ends the process with status 1, where Qt would abort
// with a page of its own. Whatever else Qt says as it starts goes to standard error once it has
// started, but for the platform plugins' notices.
std::unique_ptr<QApplication> StartQt(int& argc, char** argv);

}  // namespace quavermill
