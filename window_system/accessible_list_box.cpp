/*
 * Gives a screen reader a list whose children are the rows in view, numbered from the topmost:
 * with rows 40 to 59 on screen, child 0 is row 40. The span is worked out on each question, so
 * child numbers shift as the list scrolls, while a row object keeps its row in the model. Row
 * objects are made on demand, registered with Qt and remembered by id, and the list's interface
 * deletes them when it ends. Changes of focus and selection are sent as events on those same row
 * objects.
 */
#include "accessible_list_box.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWindow>
#include <algorithm>

#include "accessible_nesting.h"

namespace quavermill {

namespace {

// Both ends are included. The default, 0 to -1, stands for no rows, so that last - first + 1 comes
// to 0.
struct RowSpan {
  int first = 0;
  int last = -1;
};

// The row that is shown at the height y of the viewport, found from where the first row is: the
// rows of a list box are all as high, with no space between them. Qt's own search by point finds
// nothing while a long list is still being laid out in batches, a reader's first questions come
// then.
int RowAtHeight(const QListView* list, int y) {
  const QRect top = list->visualRect(list->model()->index(0, 0));
  // An empty list has no first row to measure from, which -1 tells the caller.
  if (!top.isValid()) return -1;
  // Once scrolled, the first row lies above the viewport: with rows 20 high and the first at -800,
  // height 0 falls in row 40 and height 399 in row 59. The result can lie past the last row, so
  // callers check it against the row count.
  return (y - top.top()) / std::max(1, top.height());
}

RowSpan RowsInView(const QListView* list) {
  const QRect area = list->viewport()->rect();
  const int first = RowAtHeight(list, area.top());
  const int count = list->model()->rowCount();
  if (first < 0 || first >= count) return {};
  // A row shown only in part counts as in view. The minimum keeps a short list from naming rows in
  // the blank space below: 3 entries where 10 would fit give 0 to 2.
  return {first, std::min(count - 1, RowAtHeight(list, area.bottom()))};
}

class AccessibleRow : public QAccessibleInterface {
 public:
  AccessibleRow(QListView* list, int row) : m_list(list), m_row(row) {}

  const QListView* List() const { return m_list; }
  int Row() const { return m_row; }

  // A refill can leave fewer rows than this one's number; the object is then invalid until the
  // list is long enough again. m_list turns null when the list is destroyed.
  bool isValid() const override { return m_list && m_row < m_list->model()->rowCount(); }
  // A row is no object of its own; an object here would be taken for the list.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return m_list->window()->windowHandle(); }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(m_list);
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text kind) const override {
    return kind == QAccessible::Name ? Index().data().toString() : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    const QRect shown = m_list->visualRect(Index());
    // visualRect() counts from the viewport's corner, inside the list's frame, so the viewport and
    // not the list must map it to the screen.
    return shown.translated(m_list->viewport()->mapToGlobal(QPoint(0, 0)));
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }

  QAccessible::State state() const override {
    QAccessible::State state;
    // This comes first because the lines below use the list and its model unchecked.
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    const QModelIndex index = Index();
    state.selectable = true;
    state.focusable = true;
    state.selected = m_list->selectionModel()->isSelected(index);
    state.focused = m_list->hasFocus() && m_list->currentIndex() == index;
    state.disabled = !m_list->isEnabled();
    state.invisible = !m_list->isVisible();
    // A reader may hold on to a row that has since scrolled away: it stays valid but is marked as
    // offscreen.
    state.offscreen = !m_list->viewport()->rect().intersects(m_list->visualRect(index));
    return state;
  }

 private:
  QModelIndex Index() const { return m_list->model()->index(m_row, 0); }

  QPointer<QListView> m_list;
  int m_row;
};

class AccessibleListBox : public ControlAccessible {
 public:
  explicit AccessibleListBox(QListView* list) : ControlAccessible(list, QAccessible::List) {}
  // A copy would hold the same ids, and both destructors would delete the rows.
  AccessibleListBox(const AccessibleListBox&) = delete;
  AccessibleListBox& operator=(const AccessibleListBox&) = delete;
  ~AccessibleListBox() override {
    // The rows have no QObject whose end would make Qt drop them, so they are deleted here by id.
    for (QAccessible::Id id : std::as_const(m_rows)) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override {
    const RowSpan rows = RowsInView(List());
    return rows.last - rows.first + 1;
  }

  QAccessibleInterface* child(int index) const override {
    const RowSpan rows = RowsInView(List());
    if (index < 0 || rows.first + index > rows.last) return nullptr;
    return Row(rows.first + index);
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    // The cast gives null for a null child as for another kind of interface, and both end in -1,
    // as does a row out of view.
    const auto* row = dynamic_cast<const AccessibleRow*>(child);
    if (!row || row->List() != List()) return -1;
    const RowSpan rows = RowsInView(List());
    return row->Row() >= rows.first && row->Row() <= rows.last ? row->Row() - rows.first : -1;
  }

  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint at = List()->viewport()->mapFromGlobal(QPoint(x, y));
    if (!List()->viewport()->rect().contains(at)) return nullptr;
    const int row = RowAtHeight(List(), at.y());
    // In the blank space below the last entry the row comes out at or past the count, and there is
    // no child to give.
    return row >= 0 && row < List()->model()->rowCount() ? Row(row) : nullptr;
  }

  QAccessibleInterface* focusChild() const override {
    const QModelIndex current = List()->currentIndex();
    // The current row is given even when it is scrolled out of view, so it is fetched by its row
    // and not by a child number.
    return List()->hasFocus() && current.isValid() ? Row(current.row()) : nullptr;
  }

  // Made once for each row a reader meets, and kept, so that a reader finds the same object for
  // a row each time; it names whatever entry the row holds.
  QAccessibleInterface* Row(int row) const {
    auto known = m_rows.constFind(row);
    if (known != m_rows.constEnd()) {
      // Qt's cache owns the row objects, so an id is kept and looked up, not a pointer that could
      // dangle. If the cache no longer has the object, a new one takes its place below.
      if (QAccessibleInterface* kept = QAccessible::accessibleInterface(*known)) return kept;
    }
    auto* made = new AccessibleRow(List(), row);  // owned by Qt's cache of interfaces
    m_rows.insert(row, QAccessible::registerAccessibleInterface(made));
    return made;
  }

 private:
  QListView* List() const { return static_cast<QListView*>(widget()); }

  mutable QHash<int, QAccessible::Id> m_rows;
};

AccessibleListBox* AccessibleOf(QListView* list) {
  // With no reader active, nothing is made for the list and the callers send no event.
  if (!QAccessible::isActive()) return nullptr;
  return dynamic_cast<AccessibleListBox*>(QAccessible::queryAccessibleInterface(list));
}

// Only the first row of the change is told, which suffices for the single selection that ListBox
// sets: a change then picks at most one row and drops at most one. An empty side, such as the
// dropped rows of a first pick, sends nothing.
void Tell(AccessibleListBox* accessible, const QItemSelection& rows, QAccessible::Event kind) {
  const QModelIndexList indexes = rows.indexes();
  if (indexes.isEmpty()) return;
  QAccessibleEvent event(accessible->Row(indexes.first().row()), kind);
  QAccessible::updateAccessibility(&event);
}

}  // namespace

QAccessibleInterface* MakeAccessibleListBox(QListView* list) { return new AccessibleListBox(list); }

void TellCurrentRow(QListView* list) {
  const QModelIndex current = list->currentIndex();
  // A row that the program makes current while the focus is elsewhere is not announced.
  if (!current.isValid() || !list->hasFocus()) return;
  if (AccessibleListBox* accessible = AccessibleOf(list)) {
    QAccessibleEvent event(accessible->Row(current.row()), QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
  }
}

void TellSelectionChange(QListView* list, const QItemSelection& selected,
                         const QItemSelection& deselected) {
  if (AccessibleListBox* accessible = AccessibleOf(list)) {
    Tell(accessible, selected, QAccessible::SelectionAdd);
    Tell(accessible, deselected, QAccessible::SelectionRemove);
  }
}

}  // namespace quavermill
