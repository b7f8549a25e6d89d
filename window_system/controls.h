#pragma once

#include <QAbstractListModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <string>
#include <vector>

#include "notification.h"

namespace quavermill {

// The kinds of child control a window is made of. Each reports to its window (see
// notification.h) the notifications its kind sends, and behaves as the window's handlers expect
// where Qt's own widget differs. A static text sends none.
enum class ControlKind {
  PushButton,
  DefaultPushButton,
  GroupBox,
  EditField,
  ListBox,
  StaticText,
  RadioButton
};

// Made as a visible child of the window, with the id by which services find it and with which it
// reports to the window, below the controls made before it. A control that notifies a window
// that takes no notifications is a programming error.
QWidget* CreateControl(QWidget* window, ControlKind kind, int id, const QString& caption,
                       const QRect& geometry);

// The id the control was made with, or 0 for a widget that is no control.
int GetDlgCtrlID(const QWidget* control);

// The window's controls in the order they were made, which is the order of Tab.
QList<QWidget*> ControlsInCreationOrder(const QWidget* window);

class GroupBox;

// Enter clicks the focused button, as the default one would be clicked. Its mnemonic clicks it
// when the key is pressed, and a letter alone acts as Alt and the letter do. The focus is always
// marked, however it came.
class PushButton : public QPushButton, public Notifier {
  Q_OBJECT

 public:
  PushButton(const QString& caption, QWidget* parent);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

// A click anywhere in its rectangle counts, not only on its circle and caption. A click is told
// to its group box first, then reported as its own. The arrow keys move the focus and the check
// through the window's radio buttons in creation order, round from the last to the first. Its
// mnemonic checks it when the key is pressed, and a letter alone acts as Alt and the letter do.
// The focus is marked around the caption.
class RadioButton : public QRadioButton, public Notifier {
  Q_OBJECT

 public:
  RadioButton(const QString& caption, QWidget* parent);

  void SetGroupBox(GroupBox* groupBox) { m_groupBox = groupBox; }

 protected:
  bool event(QEvent* event) override;
  bool hitButton(const QPoint& position) const override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void MoveCheck(int step);

  GroupBox* m_groupBox = nullptr;
};

// Its modified flag is set by typing only: a text set by the program leaves it clear.
class EditField : public QLineEdit, public Notifier {
  Q_OBJECT

 public:
  explicit EditField(QWidget* parent);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

// A list box's entries, kept as the UTF-8 text they are given and made into Qt's text only for
// the rows that are shown: a directory of 100,000 names is then no 100,000 objects to make.
class ListEntries : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;

  void Replace(std::vector<std::string> entries);
  const std::string& At(int row) const { return m_entries[static_cast<std::size_t>(row)]; }
  // The row of the entry, or -1.
  int RowOf(const std::string& entry) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::vector<std::string> m_entries;
};

// Its selection is changed by the user, or silently by the program, which scrolls the row it
// picks into view as a click leaves it. Gaining the focus selects nothing, nor does a click below
// the last entry, and the program fills it in one batch. It is as high as a whole number of rows,
// so that no row is cut at the bottom. With the focus, the current row (the first one while there
// is none) is marked, once. While there is no current row, the keys move from above the first one.
class ListBox : public QListView, public Notifier {
  Q_OBJECT

 public:
  explicit ListBox(QWidget* parent);

  int count() const { return m_entries.rowCount(); }
  // An entry as it was given, in UTF-8.
  const std::string& Entry(int row) const { return m_entries.At(row); }
  // Where the entry is shown, in the viewport: for the tests, which click on a row where a person
  // would.
  QRect EntryRect(int row) const { return visualRect(m_entries.index(row)); }
  // The selected entry's index, or -1: Qt's "current" entry is not a selection.
  int SelectedIndex() const;
  // -1 removes the selection. No notification either way.
  void SelectSilently(int index);
  // Entries shown in the order given, of the given place (the directory that a listing shows).
  // Shown again, a place keeps its current entry current where it is still listed, so that the
  // keys go on from the row in view; a new place has none.
  void FillSilently(std::vector<std::string> entries, std::string place);
  // Shrinks the height to the whole rows that fit in it.
  void FitToWholeRows();
  // The file type of the directory listing that last filled it, so that a picked entry can be
  // told apart as a file or a directory.
  unsigned Listing() const { return m_listing; }
  void SetListing(unsigned fileType) { m_listing = fileType; }

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  int RowHeight() const;
  // Where the focus is marked while the given row is current.
  QRect FocusMarkArea(const QModelIndex& current) const;

  ListEntries m_entries;
  std::string m_place;
  unsigned m_listing = 0;
  // While the program changes the selection, the list tells no one.
  bool m_silent = false;
  // The mouse went down below the last entry: until it is released, it aims at nothing.
  bool m_pressedBelowEntries = false;
  // The program picked a row that was not laid out yet, to be scrolled into view once it is.
  bool m_scrollWhenLaidOut = false;
};

// Its mnemonic passes the focus to the next control after it that can take it. The mouse goes
// through it to whatever it frames.
class GroupBox : public QGroupBox, public Notifier {
  Q_OBJECT

 public:
  GroupBox(const QString& caption, QWidget* parent);

 protected:
  bool event(QEvent* event) override;

 private:
  void PassFocus();
};

class StaticText : public QLabel {
  Q_OBJECT

 public:
  StaticText(const QString& caption, QWidget* parent);
};

}  // namespace quavermill
