#pragma once

#include <QWidget>

namespace quavermill {

// A fixed-size top-level window stays in its normal state at its own size after any request to
// maximise it, whoever makes it: the title bar that the toolkit draws, or the compositor itself.
void RefuseMaximize(QWidget* window);

}  // namespace quavermill
