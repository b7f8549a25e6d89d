#pragma once

#include <QCursor>
#include <cstddef>

enum SystemCursor : int { IDC_ARROW = 32512, IDC_WAIT = 32514 };

// The system's own cursors: there is no instance to load others from.
QCursor LoadCursor(std::nullptr_t instance, SystemCursor cursor);

// Shown at once, over the whole program, until the next SetCursor; the arrow gives every window
// its own cursor back.
void SetCursor(const QCursor& cursor);
