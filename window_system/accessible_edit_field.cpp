/*
 * Answers a screen reader's questions about a line edit by reading the QLineEdit anew on each
 * call, so no copy of its text, cursor or selection is kept that could fall out of step. One
 * object serves as the widget's interface, its text interface and its editable text interface, and
 * interface_cast hands out the one asked for. Questions about the character, word, sentence or
 * line around an offset come down to one helper, which has FindTextUnit look for the span and cuts
 * the answer from it. Offsets count UTF-16 units, as QString does, and a range runs from start up
 * to but not including end.
 */
#include "accessible_edit_field.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QStringView>
#include <string_view>

#include "accessible_nesting.h"
#include "platform/text/text_units.h"

namespace quavermill {

namespace {

// A line edit has no paragraphs apart from its one line, and no text without a boundary other than
// that line either.
TextUnit UnitFor(QAccessible::TextBoundaryType boundary) {
  switch (boundary) {
    case QAccessible::CharBoundary:
      return TextUnit::Character;
    case QAccessible::WordBoundary:
      return TextUnit::Word;
    case QAccessible::SentenceBoundary:
      return TextUnit::Sentence;
    default:
      return TextUnit::Line;
  }
}

class AccessibleEditField : public ControlAccessible,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface {
 public:
  explicit AccessibleEditField(QLineEdit* field)
      : ControlAccessible(field, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    // The casts matter: each base class lies at its own address in the object, and the caller
    // takes the bare pointer for exactly the type it asked for. Returning plain "this" would have
    // it call through the wrong base.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) {
      return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value && !Field()->text().isEmpty()) return Field()->text();
    return QAccessibleWidget::text(kind);
  }

  void setText(QAccessible::Text kind, const QString& text) override {
    if (kind == QAccessible::Value) {
      // Unlike the edits further down, setText clears the undo history and resets the modified
      // flag.
      Field()->setText(text);
    } else {
      QAccessibleWidget::setText(kind, text);
    }
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = Field()->isReadOnly();
    state.editable = !Field()->isReadOnly();
    state.selectableText = true;
    return state;
  }

  // The text interface.
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    // A line edit has at most one selection, so only index 0 can name one; in all other cases both
    // ends stay 0.
    if (index != 0 || !Field()->hasSelectedText()) return;
    *start = Field()->selectionStart();
    *end = Field()->selectionEnd();
  }
  int selectionCount() const override { return Field()->hasSelectedText() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int index) override {
    if (index == 0) Field()->deselect();
  }
  void setSelection(int index, int start, int end) override {
    // QLineEdit wants a start and a length: 2 to 5 becomes start 2 and length 3.
    if (index == 0) Field()->setSelection(start, end - start);
  }
  int cursorPosition() const override { return Field()->cursorPosition(); }
  void setCursorPosition(int position) override { Field()->setCursorPosition(position); }
  QString text(int start, int end) const override {
    // mid() stops at the end of the text, so 1 to 9 of "abc" gives "bc".
    return start > end ? QString() : Field()->text().mid(start, end - start);
  }
  int characterCount() const override { return static_cast<int>(Field()->text().size()); }
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override {
    return Field()->cursorPositionAt(Field()->mapFromGlobal(point));
  }
  void scrollToSubstring(int start, int end) override {
    Field()->setCursorPosition(end);
    // The last call decides: the cursor is left at start, which the field keeps in view, and a
    // selection is dropped.
    Field()->setCursorPosition(start);
  }
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return {};
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                           int* end) const override {
    return Unit(offset, boundary, TextUnitPlace::Before, start, end);
  }
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                       int* end) const override {
    return Unit(offset, boundary, TextUnitPlace::At, start, end);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                          int* end) const override {
    return Unit(offset, boundary, TextUnitPlace::After, start, end);
  }

  // The editable text interface: an edit by a reader is the user's, as typing is, and so sets the
  // modified flag.
  void deleteText(int start, int end) override {
    Field()->setSelection(start, end - start);
    Field()->del();
  }
  void insertText(int offset, const QString& text) override {
    // insert() overwrites a selection, so moving the cursor first does two things: it sets the
    // place and drops any selection that the new text would otherwise replace.
    Field()->setCursorPosition(offset);
    Field()->insert(text);
  }
  void replaceText(int start, int end, const QString& text) override {
    Field()->setSelection(start, end - start);
    // Here the overwriting is wanted: the range just selected gives way to the new text.
    Field()->insert(text);
  }

 private:
  QLineEdit* Field() const { return static_cast<QLineEdit*>(widget()); }

  // By Qt's convention an offset of -2 is the cursor's and -1 the end of the text.
  QString Unit(int offset, QAccessible::TextBoundaryType boundary, TextUnitPlace place, int* start,
               int* end) const {
    const QString text = Field()->text();
    if (offset == -2) offset = Field()->cursorPosition();
    if (offset == -1) offset = static_cast<int>(text.size());
    // The view only borrows the characters, so the local string must live as long as the view is
    // used.
    std::u16string_view view(QStringView(text).utf16(), static_cast<std::size_t>(text.size()));
    TextSpan span = FindTextUnit(view, offset, UnitFor(boundary), place);
    *start = span.start;
    *end = span.end;
    // A negative start means that no such unit was found; the caller sees it in start and gets an
    // empty string. Otherwise a span of 4 to 7 in "one two" is cut as mid(4, 3), which is "two".
    return span.start < 0 ? QString() : text.mid(span.start, span.end - span.start);
  }
};

// Where the character lies on the screen: the cursor's rectangle tells where the text is drawn,
// its scrolling included, and the font how far along it the character is.
QRect AccessibleEditField::characterRect(int offset) const {
  const QString text = Field()->text();
  // The offset just after the last character is a valid cursor position but has no character, and
  // so gets an empty rectangle.
  if (offset < 0 || offset >= text.size()) return {};
  QFontMetrics metrics(Field()->font());
  QRect cursor = Field()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  // The cursor's left edge less the width of the text before it is where the text begins, which is
  // left of the field once it has scrolled. With the cursor drawn at 50 after 80 pixels of text,
  // the text begins at -30, and a character 40 pixels along it lies at 10.
  int textLeft = cursor.left() - metrics.horizontalAdvance(text.left(Field()->cursorPosition()));
  QRect character(textLeft + metrics.horizontalAdvance(text.left(offset)), cursor.top(),
                  metrics.horizontalAdvance(text.mid(offset, 1)), cursor.height());
  return QRect(Field()->mapToGlobal(character.topLeft()), character.size());
}

}  // namespace

QAccessibleInterface* MakeAccessibleEditField(QLineEdit* field) {
  return new AccessibleEditField(field);  // owned by Qt's cache of interfaces
}

}  // namespace quavermill
