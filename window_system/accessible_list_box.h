#pragma once

#include <QAccessibleInterface>
#include <QItemSelection>
#include <QListView>

namespace quavermill {

// What a screen reader finds of a list box: a list whose children are the rows in view, each an
// item named by its entry. A reader walks every descendant of a window each time the window is
// active (Orca does, for labels no control claims), and with every row a child, a directory of
// 100,000 names kept it mute for minutes.
QAccessibleInterface* MakeAccessibleListBox(QListView* list);

// Tells a screen reader of the row that has become current while the list has the focus, and of
// the rows that a change of the selection picked and dropped. Qt's own list tells of a row by its
// number among the list's children, which here are only the rows in view.
void TellCurrentRow(QListView* list);
void TellSelectionChange(QListView* list, const QItemSelection& selected,
                         const QItemSelection& deselected);

}  // namespace quavermill
