/*
 * Drives the window calls (GetDlgItem, SendMessage, MessageBox, DialogBox and their like) against
 * real Qt widgets and checks both their answers and the notifications the window receives. The
 * fixture puts a set of controls into a RecordingWindow. A test then acts on them as a user,
 * through QTest, or as the program, through the calls, and reads window.notifications or
 * CodesFrom; a reaction lets it look while a notification is being delivered. MessageBox and
 * DialogBox block until they are answered, so whatever answers them has to be scheduled before the
 * call.
 */
#include "window_system/window_services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ui_probe_dialog.h"
#include "widget_test_support.h"
#include "window_system/cursor.h"
#include "window_system/dialog_box.h"
#include "window_system/message_box.h"

namespace quavermill {

namespace {

// Ids by which the tests find the controls. They must differ from each other, and none may be 999,
// which one test uses as an id that no control has.
constexpr int kEdit = 119, kList = 109, kButton = 117, kRadio = 113, kOtherRadio = 114,
              kLabel = 107;

// Without CustomizeWindowHint, the window manager would add the buttons that are not asked for.
void ExpectNoMinimizeOrMaximize(Qt::WindowFlags flags) {
  EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
}

class WindowServicesTest : public testing::Test {
 protected:
  void SetUp() override {
    window.Add(ControlKind::EditField, kEdit);
    window.Add(ControlKind::ListBox, kList);
    window.Add(ControlKind::PushButton, kButton, "&Convert");
    window.Add(ControlKind::RadioButton, kRadio, "&22000");
    window.Add(ControlKind::RadioButton, kOtherRadio, "&11000");
    window.Add(ControlKind::StaticText, kLabel, "path");
    window.ShowActive();
    // Showing and activating the window can itself move the focus and be reported, so each test
    // starts from an empty record.
    window.notifications.clear();
  }
  QWidget* Item(int id) { return GetDlgItem(&window, id); }
  // SendMessage builds only for a control whose kind is known, so these give the control's own
  // type where Item gives a plain QWidget.
  EditField* Edit() { return GetDlgItemAs<EditField>(&window, kEdit); }
  ListBox* List() { return GetDlgItemAs<ListBox>(&window, kList); }
  QAbstractButton* Button(int id) { return GetDlgItemAs<QAbstractButton>(&window, id); }
  // Clicks the middle of the entry's rectangle, in the viewport's coordinates. The row has to be
  // in view, or the click falls outside what the list shows.
  void ClickEntry(int row, bool twice = false) {
    QRect place = List()->EntryRect(row);
    if (twice) {
      // A view takes a double-click only on the entry that the press before it hit.
      QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, place.center());
      QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, place.center());
    } else {
      QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, place.center());
    }
  }

  RecordingWindow window;
};

TEST_F(WindowServicesTest, ControlsAreFoundByIdAndReportWithIt) {
  ASSERT_NE(Item(kButton), nullptr);
  EXPECT_EQ(GetDlgItem(&window, 999), nullptr);
  QTest::mouseClick(Item(kButton), Qt::LeftButton);
  // An ASSERT, not an EXPECT, because the lines below index into the vector.
  ASSERT_EQ(window.notifications.size(), 1u);
  EXPECT_EQ(window.notifications[0].id, kButton);
  EXPECT_EQ(window.notifications[0].control, Item(kButton));
  EXPECT_EQ(window.notifications[0].code, BN_CLICKED);
}

TEST_F(WindowServicesTest, ModifiedFlagIsSetByTypingOnly) {
  EditField* edit = Edit();
  // Filled from inside the notification, so it holds the flag as a handler of EN_CHANGE would see
  // it, not as it stands after the call has returned.
  std::vector<std::intptr_t> modifiedAtChange;
  window.reaction = [&](const Notification& n) {
    if (n.code == EN_CHANGE) modifiedAtChange.push_back(SendMessage(edit, EM_GETMODIFY, 0, 0));
  };

  QTest::keyClicks(edit, "80");
  EXPECT_EQ(SendMessage(edit, EM_GETMODIFY, 0, 0), 1);
  SendMessage(edit, EM_SETMODIFY, 0, 0);
  EXPECT_EQ(SendMessage(edit, EM_GETMODIFY, 0, 0), 0);

  // Text set by the program still sends EN_CHANGE, but with the flag at 0. The two keys of "80"
  // gave the two 1s in the list checked below; clearing the flag by EM_SETMODIFY added no entry.
  SetWindowText(edit, "8000");
  EXPECT_EQ(SendMessage(edit, EM_GETMODIFY, 0, 0), 0);
  EXPECT_EQ(GetWindowText(edit, 10), "8000");
  // Each change is reported while it is made, with the flag as typing or the program left it.
  EXPECT_EQ(modifiedAtChange, (std::vector<std::intptr_t>{1, 1, 0}));

  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(SendMessage(edit, EM_GETMODIFY, 0, 0), 1);
}

TEST_F(WindowServicesTest, TextIsReadToTheBufferLessOne) {
  SetDlgItemText(&window, kEdit, "1234567890");
  // The size counts the terminator, as a C buffer's does: 10 leaves room for 9 of the 10 digits.
  EXPECT_EQ(GetDlgItemText(&window, kEdit, 10), "123456789");
  EXPECT_EQ(GetDlgItemText(&window, kEdit, 80), "1234567890");
  SetDlgItemText(&window, kLabel, "/home/ann");
  EXPECT_EQ(GetDlgItemText(&window, kLabel, 80), "/home/ann");
  SetDlgItemText(&window, kEdit, "caf\xc3\xa9");
  // The size counts characters, not bytes: the word has 4 characters in 5 bytes of UTF-8, so 5 is
  // just enough for it and the terminator.
  EXPECT_EQ(GetDlgItemText(&window, kEdit, 5), "caf\xc3\xa9");
}

TEST_F(WindowServicesTest, SelectionIsReadAndSetAsStartAndEnd) {
  EditField* edit = Edit();
  SetWindowText(edit, "12345");
  // MAKELONG puts the start in the low word and the end in the high one. The end is exclusive: 1
  // and 3 in "12345" pick "23".
  SendMessage(edit, EM_SETSEL, 0, MAKELONG(1, 3));
  EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELONG(1, 3));
  EXPECT_EQ(edit->selectedText(), "23");
  // An equal start and end only place the caret and select nothing.
  SendMessage(edit, EM_SETSEL, 0, MAKELONG(2, 2));
  EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELONG(2, 2));
  EXPECT_FALSE(edit->hasSelectedText());
}

TEST_F(WindowServicesTest, FocusMovesAreReported) {
  Item(kEdit)->setFocus();
  Item(kList)->setFocus();
  // The third move is there to take the focus from the list; without it the list would have no
  // LBN_KILLFOCUS to report.
  Item(kButton)->setFocus();
  EXPECT_EQ(window.CodesFrom(kEdit), (std::vector<int>{EN_SETFOCUS, EN_KILLFOCUS}));
  EXPECT_EQ(window.CodesFrom(kList), (std::vector<int>{LBN_SETFOCUS, LBN_KILLFOCUS}));
}

TEST_F(WindowServicesTest, ListSelectionIsTheUsersAndRemovedSilently) {
  List()->FillSilently({"b.raw", "A.raw", "c.raw"}, "/sounds");
  EXPECT_EQ(SendMessage(List(), LB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(List()->Entry(0), "b.raw");

  List()->setFocus();
  // Taking the focus alone picks nothing and reports no LBN_SELCHANGE.
  EXPECT_EQ(SendMessage(List(), LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(window.CodesFrom(kList), std::vector<int>{LBN_SETFOCUS});

  ClickEntry(1);
  EXPECT_EQ(SendMessage(List(), LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(window.CodesFrom(kList), (std::vector<int>{LBN_SETFOCUS, LBN_SELCHANGE}));

  SendMessage(List(), LB_SETCURSEL, -1, 0);
  EXPECT_EQ(SendMessage(List(), LB_GETCURSEL, 0, 0), LB_ERR);
  // Still the two codes from before: a selection removed by the program is not reported.
  EXPECT_EQ(window.CodesFrom(kList).size(), 2u);

  ClickEntry(2, true);
  EXPECT_EQ(SendMessage(List(), LB_GETCURSEL, 0, 0), 2);
  // Only the last code is checked, since the press that comes before the double-click may be
  // reported as well.
  EXPECT_EQ(window.CodesFrom(kList).back(), LBN_DBLCLK);
}

// With nothing picked the keys start from above the first entry, as the platform's list does;
// with an entry picked they go from it. Either way the move is the user's and is reported.
TEST_F(WindowServicesTest, ListKeysGoFromThePickedEntryOrFromAboveTheFirst) {
  // Compared directly with the answer of LB_GETCURSEL below, so it has to have the value of
  // LB_ERR.
  constexpr int kNone = -1;
  std::vector<std::string> entries;
  for (char c = 'a'; c <= 'l'; ++c) entries.push_back(std::string(1, c) + ".raw");
  const int last = static_cast<int>(entries.size()) - 1;
  struct Case {
    const char* name;
    int picked;
    Qt::Key key;
    int expected;  // kPage: the last entry the first page shows whole
  };
  // A mark that is neither a row nor kNone; the real row depends on the height of the list and is
  // put in its place when the case is checked.
  constexpr int kPage = -2;
  const Case cases[] = {
      {"End, nothing picked", kNone, Qt::Key_End, last},
      {"Home, nothing picked", kNone, Qt::Key_Home, 0},
      {"Down, nothing picked", kNone, Qt::Key_Down, 0},
      {"Up, nothing picked", kNone, Qt::Key_Up, 0},
      {"PageUp, nothing picked", kNone, Qt::Key_PageUp, 0},
      {"PageDown, nothing picked", kNone, Qt::Key_PageDown, kPage},
      {"End from the second", 1, Qt::Key_End, last},
      {"Home from the fifth", 4, Qt::Key_Home, 0},
      {"Down from the fifth", 4, Qt::Key_Down, 5},
      {"Up from the fifth", 4, Qt::Key_Up, 3},
  };
  List()->FillSilently(entries, "/sounds");
  QCoreApplication::processEvents();  // the list lays out its entries when the events run
  // Ends as the last row whose bottom edge lies inside the viewport. With rows 18 pixels high in a
  // viewport of 100, row 4 ends at pixel 89 and row 5 at 107, so the answer is 4.
  int lastWhole = 0;
  while (List()->EntryRect(lastWhole + 1).bottom() < List()->viewport()->height()) ++lastWhole;
  // If the whole list fitted on one page, PageDown and End would reach the same row and could not
  // be told apart.
  ASSERT_LT(lastWhole, last) << "the list must not show every entry at once";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case a place of its own, so that none goes on from where the one before left it.
    List()->FillSilently(entries, c.name);
    List()->setFocus();
    if (c.picked != kNone) ClickEntry(c.picked);
    ASSERT_EQ(SendMessage(List(), LB_GETCURSEL, 0, 0), c.picked);
    // Drops what the focus and the click reported, so that the check below sees the key's own
    // notification and nothing else.
    window.notifications.clear();

    QTest::keyClick(List(), c.key);
    EXPECT_EQ(SendMessage(List(), LB_GETCURSEL, 0, 0),
              c.expected == kPage ? lastWhole : c.expected);
    EXPECT_EQ(window.CodesFrom(kList), std::vector<int>{LBN_SELCHANGE});
  }
}

// A refill of the place shown keeps the current entry current, where it now stands, and selects
// nothing; Down goes on from it. A new place, or an entry no longer listed, leaves none current.
TEST_F(WindowServicesTest, ARefilledListKeepsItsCurrentEntryInTheSamePlaceOnly) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    const char* place;
    int current;  // -1 for none
  };
  const Case cases[] = {
      {"same place", {"a.raw", "b.raw", "c.raw"}, "/sounds", 1},
      {"same place, an entry before it", {"a.raw", "a.wav", "b.raw", "c.raw"}, "/sounds", 2},
      {"same place, entry gone", {"a.raw", "c.raw"}, "/sounds", -1},
      {"another place", {"a.raw", "b.raw", "c.raw"}, "/sounds/sub", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    List()->FillSilently({"a.raw", "b.raw", "c.raw"}, "/sounds");
    List()->setFocus();
    // Makes b.raw, in row 1, both the current and the selected entry. The refill has to keep the
    // first of these and drop the second.
    ClickEntry(1);
    window.notifications.clear();
    List()->FillSilently(c.entries, c.place);
    // The current entry is where the keys start from; LB_GETCURSEL answers for the selected one.
    // They are asked apart because after a refill they differ.
    EXPECT_EQ(List()->currentIndex().isValid() ? List()->currentIndex().row() : -1, c.current);
    EXPECT_EQ(SendMessage(List(), LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_TRUE(window.CodesFrom(kList).empty());
    if (c.current < 0) continue;
    QTest::keyClick(List(), Qt::Key_Down);
    // With a.wav added before it, b.raw moves from row 1 to row 2, and Down then picks row 3,
    // c.raw.
    EXPECT_EQ(SendMessage(List(), LB_GETCURSEL, 0, 0), c.current + 1);
  }
}

// Whether a control of the kind can be sent the message: a call that does not compile is false.
template <typename Control, auto message>
concept Takes = requires(Control* control) {
  // Never run: the compiler only checks whether such a call could be built, and the asserts below
  // turn the answer into a build error.
  SendMessage(control, message, 0, 0);
};

// A message to a control whose kind does not handle it, or whose kind is not known, does not build.
static_assert(Takes<EditField, EM_GETSEL> && Takes<EditField, EM_SETMODIFY>);
static_assert(Takes<ListBox, LB_GETCURSEL> && Takes<ListBox, LB_SETCURSEL>);
static_assert(Takes<RadioButton, BM_GETCHECK> && Takes<PushButton, BM_GETCHECK>);
static_assert(!Takes<EditField, LB_GETCURSEL> && !Takes<PushButton, LB_GETCURSEL>);
static_assert(!Takes<ListBox, EM_GETMODIFY> && !Takes<RadioButton, EM_GETSEL>);
static_assert(!Takes<EditField, BM_GETCHECK> && !Takes<ListBox, BM_GETCHECK>);
// A plain QWidget pointer is refused even if it points to a list, so callers have to go through
// GetDlgItemAs to get the control's type.
static_assert(!Takes<QWidget, LB_GETCURSEL> && !Takes<QWidget, BM_GETCHECK>);

// A window takes the focus from its controls as it goes; by then it takes no notification.
TEST_F(WindowServicesTest, AWindowThatGoesHearsNoMoreFromItsControls) {
  // Declared before the window, so that it outlives it: the reaction writes here through a
  // reference.
  std::vector<int> heard;
  auto other = std::make_unique<RecordingWindow>();
  QWidget* edit = other->Add(ControlKind::EditField, kEdit);
  other->reaction = [&](const Notification& n) { heard.push_back(n.code); };
  other->ShowActive();
  edit->setFocus();
  // Shows that the window does hear its controls while it lives; without this, the silence checked
  // below would prove nothing.
  ASSERT_EQ(heard, std::vector<int>{EN_SETFOCUS});
  // The control is a child, destroyed by QWidget's destructor, when the RecordingWindow part is
  // already gone. A focus loss reported then would call into a destroyed object.
  other.reset();
  EXPECT_EQ(heard, std::vector<int>{EN_SETFOCUS});
}

TEST_F(WindowServicesTest, AControlInAWindowThatTakesNoNotificationsIsAProgrammingError) {
#ifdef QT_NO_DEBUG
  GTEST_SKIP() << "assertions are compiled out of this build";
#else
  QWidget plain;
  auto* button =
      qobject_cast<QAbstractButton*>(CreateControl(&plain, ControlKind::PushButton, 1, "&Ok", {}));
  // The click runs in a child process, which has to die with this text on its error output; the
  // test program itself goes on.
  EXPECT_DEATH(button->click(), "reports only to the window it was made in");
#endif
}

TEST_F(WindowServicesTest, CheckingAButtonSendsNothing) {
  CheckDlgButton(&window, kRadio, 1);
  EXPECT_EQ(SendMessage(Button(kRadio), BM_GETCHECK, 0, 0), 1);
  EXPECT_EQ(SendMessage(Button(kOtherRadio), BM_GETCHECK, 0, 0), 0);
  // Nothing from either button: a check made by the program is silent, unlike the click below.
  EXPECT_TRUE(window.notifications.empty());

  QTest::mouseClick(Item(kOtherRadio), Qt::LeftButton);
  EXPECT_EQ(window.CodesFrom(kOtherRadio), std::vector<int>{BN_CLICKED});
  // The click on the other button has also cleared this one, without a notification of its own
  // being asked for.
  EXPECT_EQ(SendMessage(Button(kRadio), BM_GETCHECK, 0, 0), 0);
}

TEST_F(WindowServicesTest, HiddenControlKeepsItsText) {
  SetWindowText(Item(kEdit), "8000");
  ShowWindow(Item(kEdit), SW_HIDE);
  EXPECT_FALSE(Item(kEdit)->isVisible());
  ShowWindow(Item(kEdit), SW_SHOW);
  EXPECT_TRUE(Item(kEdit)->isVisible());
  EXPECT_EQ(GetWindowText(Item(kEdit), 10), "8000");
  EnableWindow(Item(kButton), false);
  EXPECT_FALSE(Item(kButton)->isEnabled());
}

// One row gives the flags passed in, the icon and buttons the box should then show, the button to
// press and the value MessageBox should return for it.
struct BoxCase {
  unsigned flags;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton pressed;
  int answer;
};

TEST_F(WindowServicesTest, MessageBoxShowsWhatTheFlagsAskAndAnswersThePressedButton) {
  const BoxCase cases[] = {
      {MB_OK | MB_ICONSTOP, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok, IDOK},
      {MB_OKCANCEL | MB_ICONQUESTION, QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel,
       QMessageBox::Cancel, IDCANCEL},
      {MB_OKCANCEL | MB_ICONQUESTION, QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel,
       QMessageBox::Ok, IDOK},
      {MB_YESNO | MB_ICONSTOP, QMessageBox::Critical, QMessageBox::Yes | QMessageBox::No,
       QMessageBox::Yes, IDYES},
      {MB_YESNO | MB_ICONSTOP, QMessageBox::Critical, QMessageBox::Yes | QMessageBox::No,
       QMessageBox::No, IDNO},
  };
  for (const BoxCase& c : cases) {
    // Copied out while the box is open and checked after the call, when the box may no longer
    // exist. The starting values differ from the expected ones, so an action that never ran is
    // noticed.
    QString text, caption;
    QWidget* owner = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::WindowFlags flags;
    bool buttonIcons = false;
    WhenModalOpens([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      text = box->text();
      caption = box->windowTitle();
      owner = box->parentWidget();
      icon = box->icon();
      buttons = box->standardButtons();
      flags = box->windowFlags();
      // One button with an icon is enough to set this, and it stays set.
      for (QAbstractButton* button : box->buttons()) buttonIcons |= !button->icon().isNull();
      box->button(c.pressed)->click();
    });
    int answer = MessageBox(&window, "Invalid Frequency\r\nUse 1000 - 99999", "Error", c.flags);
    EXPECT_EQ(answer, c.answer);
    // The Windows line end "\r\n" has to reach the box as a single "\n".
    EXPECT_EQ(text, "Invalid Frequency\nUse 1000 - 99999");
    EXPECT_EQ(caption, "Error");
    EXPECT_EQ(owner, &window);
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(buttons, c.buttons);
    ExpectNoMinimizeOrMaximize(flags);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(buttonIcons);
  }
}

TEST_F(WindowServicesTest, ControlsStillReportWhileAMessageBoxIsOpen) {
  Item(kEdit)->setFocus();
  window.notifications.clear();
  WhenModalOpens([&](QWidget* modal) {
    // The box takes the focus as it becomes active, which on a busy machine comes after it opens.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Item(kEdit)->hasFocus(); }));
    // Set only after the focus has gone, which fixes the order of the two codes checked below:
    // EN_KILLFOCUS, then EN_CHANGE.
    SetWindowText(Item(kEdit), "typed meanwhile");
    static_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
  });
  MessageBox(&window, "Only numbers are allowed here (0..9)", "Input Error", MB_OK | MB_ICONSTOP);
  EXPECT_EQ(window.CodesFrom(kEdit), (std::vector<int>{EN_KILLFOCUS, EN_CHANGE}));
}

TEST_F(WindowServicesTest, MessageBoxTextIsNeverMarkup) {
  WhenModalOpens([](QWidget* modal) {
    auto* box = static_cast<QMessageBox*>(modal);
    // Qt's default, AutoText, would guess from the tags that this is rich text and show a bold
    // "bell" instead of the characters given.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    box->button(QMessageBox::Ok)->click();
  });
  MessageBox(&window, "<b>bell</b>.raw", "Error", MB_OK);
}

TEST_F(WindowServicesTest, WaitCursorShowsAtOnceUntilTheArrowComesBack) {
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // Qt keeps override cursors on a stack. The wait cursor is set a second time so that the single
  // arrow after it has to clear everything, not just the last one pushed.
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Q_OBJECT in a .cpp file needs moc's output for it included here, which the .moc line near the
// end does, once the class is complete.
class ProbeDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ProbeDialog(QWidget* owner) : QDialog(owner) { form.setupUi(this); }
  Ui::ProbeDialog form;
};

TEST_F(WindowServicesTest, DialogFromItsFormRunsModallyUntilEnded) {
  ProbeDialog dialog(&window);
  bool wasModal = false;
  QString shown;
  Qt::WindowFlags flags;
  // Set before DialogBox is called, because that call does not return until the dialog ends; the
  // timer fires in the dialog's own event loop. The 7 given to EndDialog is what DialogBox
  // returns.
  QTimer::singleShot(10, [&] {
    wasModal = QApplication::activeModalWidget() == &dialog;
    flags = dialog.windowFlags();
    shown = dialog.form.message->text();
    EndDialog(dialog, 7);
  });
  EXPECT_EQ(DialogBox(dialog), 7);
  EXPECT_TRUE(wasModal);
  EXPECT_EQ(shown, "Built from its form");
  ExpectNoMinimizeOrMaximize(flags);
  // Unlike the message box, which keeps its close button, this dialog has none.
  EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
}

}  // namespace

#include "window_services_test.moc"

}  // namespace quavermill
