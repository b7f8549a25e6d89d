#pragma once

#include <QAccessibleInterface>
#include <QRect>
#include <QString>
#include <QWidget>

namespace quavermill {

// A label that a screen reader finds for a text that a window paints itself, over the area where
// it is painted; its window's interface lists it as a child and answers for it as its parent. No
// object stands for it whose end would end it: whoever makes one registers it with Qt
// (QAccessible::registerAccessibleInterface) and deletes it by the id it got.
QAccessibleInterface* MakeAccessiblePaintedText(QWidget* window, const QRect& area,
                                                const QString& text);

}  // namespace quavermill
