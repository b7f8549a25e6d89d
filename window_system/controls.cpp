#include "controls.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QShortcutEvent>
#include <QSignalBlocker>
#include <QStyleOption>
#include <algorithm>
#include <optional>
#include <utility>

#include "accessibility.h"
#include "accessible_list_box.h"

namespace quavermill {

namespace {

constexpr char kIdProperty[] = "controlId";
// Many more than a list of the window's height shows, and each batch a fraction of a millisecond.
constexpr int kRowsPerLayoutBatch = 2000;

QWidget* MakeWidget(QWidget* parent, ControlKind kind, const QString& caption) {
  switch (kind) {
    case ControlKind::PushButton:
      return new PushButton(caption, parent);
    case ControlKind::DefaultPushButton: {
      auto* button = new PushButton(caption, parent);
      button->setDefault(true);
      return button;
    }
    case ControlKind::GroupBox:
      return new GroupBox(caption, parent);
    case ControlKind::EditField: {
      auto* field = new EditField(parent);
      // A control's first text is no change.
      QSignalBlocker quiet(field);
      field->setText(caption);
      return field;
    }
    case ControlKind::ListBox:
      return new ListBox(parent);
    case ControlKind::StaticText:
      return new StaticText(caption, parent);
    case ControlKind::RadioButton:
      return new RadioButton(caption, parent);
  }
  return nullptr;
}

// A letter or digit typed with no modifier but Shift.
bool IsBareLetter(const QKeyEvent* event) {
  if (event->modifiers() & ~Qt::ShiftModifier) return false;
  return event->text().size() == 1 && event->text()[0].isLetterOrNumber();
}

// A letter typed alone while a button has the focus is taken as Alt and the letter, and goes the
// way of the window's mnemonics: the two keys then cannot act differently, on the controls or on
// the focus. False for any other key, which is left to the button.
bool TakeAsMnemonic(QWidget* focused, const QKeyEvent* event) {
  if (!IsBareLetter(event)) return false;
  // A key press that the program sends is offered to the window's shortcuts before the focus
  // widget sees it, as one from the keyboard is; a mnemonic is such a shortcut.
  QKeyEvent withAlt(QEvent::KeyPress, event->key(), Qt::AltModifier, event->text());
  QCoreApplication::sendEvent(focused, &withAlt);
  return true;
}

// Qt answers a button's mnemonic with a click animated for 100 ms, so that a key typed in that
// time acts before it: Tab would leave a radio button before the field it shows could take the
// focus. The button acts on the key instead, as a dialog's keyboard does; a mnemonic that two
// controls share still only moves the focus, as Qt has it. False for any other event.
bool ClickOnMnemonic(QAbstractButton* button, QEvent* event) {
  if (event->type() != QEvent::Shortcut) return false;
  if (static_cast<QShortcutEvent*>(event)->isAmbiguous()) return false;
  if (button->isCheckable() && (button->focusPolicy() & Qt::ClickFocus)) {
    button->setFocus(Qt::ShortcutFocusReason);
  }
  button->click();
  return true;
}

// +1 for the arrows that go forward, -1 for those that go back, 0 for any other key.
int ArrowStep(int key) {
  if (key == Qt::Key_Down || key == Qt::Key_Right) return 1;
  if (key == Qt::Key_Up || key == Qt::Key_Left) return -1;
  return 0;
}

// A dotted frame, drawn whatever the style thinks of how the focus came, so that a keyboard user
// always sees where it is.
void DrawFocusMark(QPaintDevice* device, const QPalette& palette, const QRect& area) {
  QPainter painter(device);
  painter.setPen(QPen(palette.color(QPalette::WindowText), 1, Qt::DotLine));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(area.adjusted(0, 0, -1, -1));
}

}  // namespace

QWidget* CreateControl(QWidget* window, ControlKind kind, int id, const QString& caption,
                       const QRect& geometry) {
  QWidget* control = MakeWidget(window, kind, caption);  // owned by the window
  control->setProperty(kIdProperty, id);
  auto* notifier = dynamic_cast<Notifier*>(control);
  if (auto* target = dynamic_cast<NotificationTarget*>(window); notifier && target) {
    notifier->ReportTo(*target, id);
  }
  control->setGeometry(geometry);
  if (auto* list = qobject_cast<ListBox*>(control)) list->FitToWholeRows();
  // Controls made earlier lie above those made later, where they overlap, as in a dialog; Qt
  // would stack them the other way round.
  control->lower();
  control->show();
  return control;
}

int GetDlgCtrlID(const QWidget* control) {
  return control ? control->property(kIdProperty).toInt() : 0;
}

// Their stacking reverses that order, so the children list cannot tell it; the focus chain, which
// Tab follows, still does.
QList<QWidget*> ControlsInCreationOrder(const QWidget* window) {
  QList<QWidget*> controls;
  for (QWidget* widget = window->nextInFocusChain(); widget != window;
       widget = widget->nextInFocusChain()) {
    if (widget->parentWidget() == window && !widget->isWindow()) controls.append(widget);
  }
  return controls;
}

PushButton::PushButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent), Notifier(this) {
  setAutoDefault(false);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QPushButton::clicked, this, [this] { Notify(BN_CLICKED); });
}

bool PushButton::event(QEvent* event) {
  return ClickOnMnemonic(this, event) || QPushButton::event(event);
}

void PushButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
  } else if (TakeAsMnemonic(this, event)) {
    event->accept();
  } else {
    QPushButton::keyPressEvent(event);
  }
}

void PushButton::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  if (!hasFocus()) return;
  QStyleOptionButton option;
  initStyleOption(&option);
  DrawFocusMark(this, palette(),
                style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this));
}

// A radio button takes the focus when clicked, but Tab passes it by.
RadioButton::RadioButton(const QString& caption, QWidget* parent)
    : QRadioButton(caption, parent), Notifier(this) {
  setFocusPolicy(Qt::ClickFocus);
  connect(this, &QRadioButton::clicked, this, [this] {
    if (m_groupBox) m_groupBox->Notify(BN_CLICKED);
    Notify(BN_CLICKED);
  });
}

bool RadioButton::event(QEvent* event) {
  return ClickOnMnemonic(this, event) || QRadioButton::event(event);
}

bool RadioButton::hitButton(const QPoint& position) const { return rect().contains(position); }

// Qt makes a focused radio button a Tab stop; here Tab passes every one of them by.
void RadioButton::focusInEvent(QFocusEvent* event) { QWidget::focusInEvent(event); }

void RadioButton::keyPressEvent(QKeyEvent* event) {
  if (int step = ArrowStep(event->key()); step != 0) {
    MoveCheck(step);
  } else if (TakeAsMnemonic(this, event)) {
    event->accept();
  } else {
    QRadioButton::keyPressEvent(event);
  }
}

void RadioButton::paintEvent(QPaintEvent* event) {
  QRadioButton::paintEvent(event);
  if (!hasFocus()) return;
  QStyleOptionButton option;
  initStyleOption(&option);
  DrawFocusMark(this, palette(),
                style()->subElementRect(QStyle::SE_RadioButtonFocusRect, &option, this));
}

void RadioButton::MoveCheck(int step) {
  QList<RadioButton*> group;
  for (QWidget* control : ControlsInCreationOrder(parentWidget())) {
    auto* radio = qobject_cast<RadioButton*>(control);
    if (radio && radio->isVisible() && radio->isEnabled()) group.append(radio);
  }
  RadioButton* next = group[(group.indexOf(this) + step + group.size()) % group.size()];
  next->setFocus(Qt::TabFocusReason);
  next->click();
}

EditField::EditField(QWidget* parent) : QLineEdit(parent), Notifier(this) {
  InstallAccessibleInterfaces();
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QLineEdit::textChanged, this, [this] { Notify(EN_CHANGE); });
}

void EditField::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  Notify(EN_SETFOCUS);
}

void EditField::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  Notify(EN_KILLFOCUS);
}

void ListEntries::Replace(std::vector<std::string> entries) {
  beginResetModel();
  m_entries = std::move(entries);
  endResetModel();
}

int ListEntries::RowOf(const std::string& entry) const {
  auto found = std::find(m_entries.begin(), m_entries.end(), entry);
  return found == m_entries.end() ? -1 : static_cast<int>(found - m_entries.begin());
}

int ListEntries::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant ListEntries::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  return QString::fromStdString(At(index.row()));
}

ListBox::ListBox(QWidget* parent) : QListView(parent), Notifier(this), m_entries(this) {
  InstallAccessibleInterfaces();
  setModel(&m_entries);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformItemSizes(true);
  // Qt lays out every row of a list before it is first drawn, 8 ms for 100,000: a long list filled
  // before it is shown is laid out a batch at a time, the first batch before the list is drawn and
  // the rest while the window waits for input.
  setBatchSize(kRowsPerLayoutBatch);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (!m_silent) Notify(LBN_SELCHANGE);
  });
  connect(this, &QAbstractItemView::doubleClicked, this, [this] { Notify(LBN_DBLCLK); });
}

int ListBox::SelectedIndex() const {
  QModelIndexList selected = selectedIndexes();
  return selected.isEmpty() ? -1 : selected.first().row();
}

// Qt's own handling of the change stays, which repaints the rows and scrolls the new one into
// view (once the list is shown, where it is not yet); only the notification is left out.
void ListBox::SelectSilently(int index) {
  QScopedValueRollback silence(m_silent, true);
  if (index < 0) {
    clearSelection();
  } else {
    setCurrentIndex(m_entries.index(index));
    // Qt scrolls only to a row that is laid out.
    m_scrollWhenLaidOut = !visualRect(currentIndex()).isValid();
  }
}

// A list on screen is laid out whole, so that it keeps the place it is scrolled to. Qt's reset
// leaves no current row, and the keys would then start again from the first.
void ListBox::FillSilently(std::vector<std::string> entries, std::string place) {
  QScopedValueRollback silence(m_silent, true);
  std::optional<std::string> current;
  if (place == m_place && currentIndex().isValid()) current = Entry(currentIndex().row());
  m_place = std::move(place);
  m_scrollWhenLaidOut = false;
  setLayoutMode(isVisible() ? QListView::SinglePass : QListView::Batched);
  m_entries.Replace(std::move(entries));
  if (!current) return;
  int row = m_entries.RowOf(*current);
  if (row >= 0)
    selectionModel()->setCurrentIndex(m_entries.index(row), QItemSelectionModel::NoUpdate);
}

// The height of a row of text as the list's own delegate lays it out.
int ListBox::RowHeight() const {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.text = QStringLiteral("Xg");
  option.features |= QStyleOptionViewItem::HasDisplay;
  return std::max(1,
                  style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, {}, this).height());
}

void ListBox::FitToWholeRows() {
  int frame = 2 * frameWidth();
  int rows = std::max(1, (height() - frame) / RowHeight());
  resize(width(), rows * RowHeight() + frame);
}

// Qt's list takes every key to the first entry while none is current, End too.
QModelIndex ListBox::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  if (currentIndex().isValid() || count() == 0) return QListView::moveCursor(action, modifiers);
  switch (action) {
    case MoveEnd:
      return m_entries.index(count() - 1);
    case MovePageDown: {
      // A page down from above the first entry ends on the last one that the page shows whole.
      int rowsPerPage = std::max(1, viewport()->height() / RowHeight());
      return m_entries.index(std::min(count(), rowsPerPage) - 1);
    }
    default:
      return m_entries.index(0);
  }
}

QRect ListBox::FocusMarkArea(const QModelIndex& current) const {
  QModelIndex marked = current.isValid() ? current : m_entries.index(0);
  return marked.isValid() ? visualRect(marked) : QRect(0, 0, viewport()->width(), RowHeight());
}

void ListBox::paintEvent(QPaintEvent* event) {
  QListView::paintEvent(event);
  if (hasFocus()) DrawFocusMark(viewport(), palette(), FocusMarkArea(currentIndex()));
}

// The batches after the first are laid out on Qt's timer.
void ListBox::timerEvent(QTimerEvent* event) {
  QListView::timerEvent(event);
  if (m_scrollWhenLaidOut && visualRect(currentIndex()).isValid()) {
    m_scrollWhenLaidOut = false;
    scrollTo(currentIndex());
  }
}

// Qt repaints the rows that were and are current; while none was, the mark stood on the first.
// A screen reader is told of the row once it is scrolled into view (see accessible_list_box.h).
void ListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QAbstractItemView::currentChanged(current, previous);
  if (!previous.isValid()) viewport()->update(FocusMarkArea(previous));
  TellCurrentRow(this);
}

void ListBox::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  QAbstractItemView::selectionChanged(selected, deselected);
  TellSelectionChange(this, selected, deselected);
}

// Below the entries a press takes the focus (as the press of any control does) and nothing else:
// Qt's list would drop its selection there.
void ListBox::mousePressEvent(QMouseEvent* event) {
  m_pressedBelowEntries = !indexAt(event->position().toPoint()).isValid();
  if (m_pressedBelowEntries) {
    event->accept();
  } else {
    QListView::mousePressEvent(event);
  }
}

void ListBox::mouseMoveEvent(QMouseEvent* event) {
  if (m_pressedBelowEntries) {
    event->accept();
  } else {
    QListView::mouseMoveEvent(event);
  }
}

void ListBox::mouseReleaseEvent(QMouseEvent* event) {
  if (std::exchange(m_pressedBelowEntries, false)) {
    event->accept();
  } else {
    QListView::mouseReleaseEvent(event);
  }
}

// Qt's list makes its first entry current when it gains the focus; this one selects nothing.
void ListBox::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  viewport()->update();
  Notify(LBN_SETFOCUS);
}

void ListBox::focusOutEvent(QFocusEvent* event) {
  QListView::focusOutEvent(event);
  viewport()->update();
  Notify(LBN_KILLFOCUS);
}

GroupBox::GroupBox(const QString& caption, QWidget* parent)
    : QGroupBox(caption, parent), Notifier(this) {
  setFocusPolicy(Qt::NoFocus);
  // Each control goes below those made before it, so a group box lies above the controls it
  // frames, which come after it in a window's table: the mouse reaches them through it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GroupBox::PassFocus() {
  const QList<QWidget*> siblings = ControlsInCreationOrder(parentWidget());
  for (qsizetype i = siblings.indexOf(this) + 1; i < siblings.size(); ++i) {
    QWidget* candidate = siblings[i];
    if (candidate->isVisible() && candidate->isEnabled() &&
        (candidate->focusPolicy() & Qt::TabFocus)) {
      candidate->setFocus(Qt::ShortcutFocusReason);
      return;
    }
  }
}

bool GroupBox::event(QEvent* event) {
  if (event->type() != QEvent::Shortcut) return QGroupBox::event(event);
  PassFocus();
  return true;
}

StaticText::StaticText(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setWordWrap(true);
}

}  // namespace quavermill
