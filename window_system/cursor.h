#pragma once

#include <QCursor>
#include <cstddef>

namespace quavermill {

enum SystemCursor : int { IDC_ARROW = 32512, IDC_WAIT = 32514 };

// The system's own cursors: there is no instance to load others from.
QCursor LoadCursor(std::nullptr_t instance, SystemCursor cursor);

// Shown at once, over the whole program, until the next SetCursor; the arrow gives every window
// its own cursor back.
void SetCursor(const QCursor& cursor);

// The hourglass for as long as it lives: the arrow comes back on every way out.
class WaitCursor {
 public:
  WaitCursor() { SetCursor(LoadCursor(nullptr, IDC_WAIT)); }
  ~WaitCursor() { SetCursor(LoadCursor(nullptr, IDC_ARROW)); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace quavermill
