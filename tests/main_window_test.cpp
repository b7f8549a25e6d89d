/*
 * Opens the converter's real window in a temporary directory, feeds it mouse and key events
 * through Qt's test library, and checks captions, focus, message boxes, written files and played
 * sound. MainWindowTest supplies the directory and the helpers that find, click, type into and
 * read controls; the fixtures derived from it add a deeper tree, a long list, a long sound or a
 * parameter. Playback is steered by environment variables into a WAVE file in a separate
 * directory, so tests can read back what was played without it appearing among the converter's own
 * files. A MessageBoxAnswerer must exist before the action that opens a box, since that action
 * returns only after the box is answered. Tests with several cases either share one window and
 * reset what the previous case left, or call OpenWindow for a fresh one.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string_view>
#include <tuple>

#include "engine/conversion_error.h"
#include "test_support.h"
#include "ui/control_ids.h"
#include "widget_test_support.h"
#include "window_fixture.h"
#include "window_system/window_services.h"

namespace quavermill {

namespace fs = std::filesystem;

namespace {

// The window's controls as its layout gives them, in the order they are made: each one's id, kind,
// first caption (nullptr where the window sets another at once) and place in the client area.
// Exactly the layout a user is promised, written out so that a change of ui/control_table.h fails.
struct Placed {
  // The control's object name, by which Control finds it and which the traces print.
  const char* name;
  int id;
  // The class name without its namespace: "ListBox" is compared as "quavermill::ListBox" with what
  // the meta-object reports.
  const char* kind;
  const char* caption;
  // x, y, width and height in the window's client area. For a ListBox the height is only an upper
  // limit, since the list is cut to whole rows.
  QRect area;
};
// The order carries meaning twice: it is the order of the focus chain, and where two areas overlap
// the earlier row lies on top. Rate22000Radio covers y 27 to 56 and Rate7330Radio begins at y 53,
// so the four pixel rows 53 to 56 belong to the former. Moving a row here changes what several
// tests expect.
const Placed kLayout[] = {
    {"OkButton", 1, "PushButton", "&Ok", {339, 120, 80, 30}},
    {"AboutButton", 101, "PushButton", "&About...", {431, 120, 80, 30}},
    {"ConvertButton", 117, "PushButton", "&Convert", {339, 152, 80, 30}},
    {"TestButton", 100, "PushButton", "&Test", {431, 152, 80, 30}},
    {"ExitButton", 102, "PushButton", "E&xit", {385, 184, 80, 30}},
    {"FileNameGroup", 104, "GroupBox", "File &Name", {16, 27, 307, 58}},
    {"FileNameEdit", 105, "EditField", "*.*", {21, 50, 297, 30}},
    {"FilesGroup", 108, "GroupBox", "&Files", {16, 88, 148, 177}},
    {"FileList", 109, "ListBox", "", {22, 114, 135, 150}},
    {"DirectoriesGroup", 110, "GroupBox", "&Directories", {174, 88, 149, 177}},
    {"DirectoryList", 111, "ListBox", "", {180, 114, 136, 150}},
    {"PathText", 107, "StaticText", nullptr, {16, 282, 500, 32}},
    {"SoundFileGroup", 103, "GroupBox", "Sound File", {6, 5, 327, 269}},
    {"SampleRateGroup", 112, "GroupBox", "Sample Rate", {339, 5, 172, 110}},
    {"Rate22000Radio", 113, "RadioButton", "&22000", {346, 27, 78, 30}},
    {"Rate11000Radio", 114, "RadioButton", "&11000", {427, 27, 78, 30}},
    {"Rate7330Radio", 115, "RadioButton", "&7330", {346, 53, 78, 30}},
    {"Rate5500Radio", 116, "RadioButton", "&5500", {427, 53, 78, 30}},
    {"OtherRateRadio", 118, "RadioButton", "Othe&r", {346, 80, 78, 30}},
    {"OtherRateEdit", 119, "EditField", "", {427, 80, 70, 30}},
};

// The window in a small directory of sound files that is the current one, with playback going
// to a WAVE file.
class MainWindowTest : public WindowTest {
 protected:
  // Uses captures and samples, which belong to this class, so it has to run after the fixture is
  // constructed; a virtual call from a base constructor would not arrive here. Tests rely on the
  // sizes: bell.raw gives 1000 samples, gong 300, and short.raw with its 9 bytes is too short to
  // be played.
  void FillDirectory() override {
    samples = PatternBytes(1000, 5);
    WriteFile(dir / "bell.raw", samples);
    WriteFile(dir / "gong", PatternBytes(300, 6));
    WriteFile(dir / "short.raw", PatternBytes(9));
    fs::create_directories(dir / "sub");
    ::setenv("ALSA_CONFIG_PATH", QUAVERMILL_TEST_ALSA_DIR "/capture_wav.conf", 1);
    ::setenv("QUAVERMILL_CAPTURE", (captures / "played.wav").c_str(), 1);
  }

  // Gives nullptr when no child has both this object name and this type. The helpers below
  // dereference the result at once, so a misspelt name crashes the test instead of failing an
  // expectation.
  template <typename Widget = QWidget>
  Widget* Control(const char* name) {
    return window->findChild<Widget*>(name);
  }
  QLineEdit* FileName() { return Control<QLineEdit>("FileNameEdit"); }
  // A person's click: sent to the window at the point, where the window's own hit test finds
  // the control that gets it.
  void ClickAt(QPoint point, bool twice = false) {
    // The event goes to the native window handle and not to a widget, so Qt itself picks the
    // receiver. Sent to the control directly, it would arrive even where another control covers
    // the point.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, point);
    // The double click follows a single one at the same point, so a row is already picked when it
    // is opened.
    if (twice) QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, point);
  }
  QPoint CentreOfRow(const char* list, int row) {
    // EntryRect is in the coordinates of the list's viewport, which lies inside the list's frame,
    // hence the mapping from the viewport and not from the list. The row must be scrolled into
    // view first: the centre of a row out of sight maps to a point where the click would meet
    // something else.
    auto* widget = Control<ListBox>(list);
    QRect place = widget->EntryRect(row);
    return widget->viewport()->mapTo(window.get(), place.center());
  }
  // The window's child that holds the widget, or nullptr for the window itself.
  QWidget* ControlHolding(QWidget* widget) {
    while (widget && widget->parentWidget() != window.get()) widget = widget->parentWidget();
    // childAt finds the innermost widget, which for a list is its viewport, so the loop climbs
    // until the parent is the window. Given nullptr, or the window itself, the climb ends at
    // nullptr.
    return widget;
  }
  // The window's own children in the order they were made, which the focus chain keeps.
  std::vector<QWidget*> ChildrenInCreationOrder() {
    // The focus chain is a ring through every widget in the window, so the walk starts after the
    // window and ends on coming back to it. It also passes inner widgets such as a list's
    // viewport, which the parent test leaves out. The result is the creation order only as long as
    // nothing rearranges the chain with setTabOrder.
    std::vector<QWidget*> children;
    for (QWidget* widget = window->nextInFocusChain(); widget != window.get();
         widget = widget->nextInFocusChain()) {
      if (widget->parentWidget() == window.get()) children.push_back(widget);
    }
    return children;
  }
  // Renders the window anew, so it shows the present state but cannot reveal pixels that a missed
  // repaint left on the screen; ShownRow exists for that.
  QImage Picture() { return window->grab().toImage(); }
  QLineEdit* OtherRate() { return Control<QLineEdit>("OtherRateEdit"); }
  QWidget* Focused() { return QApplication::focusWidget(); }
  // A control's geometry is relative to its parent, which is the window, so its centre can be used
  // as a window point unchanged. The click reaches whatever lies on top there and does nothing on
  // a disabled button.
  void Click(const char* name) { ClickAt(Control(name)->geometry().center()); }
  // Sent to whichever widget has the focus at that moment, so a run of keys follows the focus as
  // it moves. With no focus, as right after the start, the window itself gets the key.
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Focused() ? Focused() : window.get(), key, modifiers);
  }
  // Selecting everything first makes the typed text replace the old one. The keys go to the field
  // whether or not it has the focus; tests that care about the focus click the field beforehand.
  // An empty text sends no key and so leaves the old text standing.
  void TypeFileName(const QString& text) {
    FileName()->selectAll();
    QTest::keyClicks(FileName(), text);
  }
  // The radio comes first because the field stays hidden until Other is checked. The text is typed
  // into what the field already holds, so an empty text leaves it as it was.
  void ChooseTypedRate(const QString& text) {
    Click("OtherRateRadio");
    QTest::keyClicks(OtherRate(), text);
  }
  // Entries come in row order, so an index into the result is also the row number in the list.
  std::vector<std::string> Entries(const char* list) {
    std::vector<std::string> entries;
    auto* widget = Control<ListBox>(list);
    for (int i = 0; i < widget->count(); ++i) entries.push_back(widget->Entry(i));
    return entries;
  }
  bool Enabled(const char* name) { return Control(name)->isEnabled(); }
  // One number per radio in the order 22000, 11000, 7330, 5500, Other, with 1 for checked: {0, 0,
  // 0, 1, 0} means 5500. Comparing the whole vector also proves that no second radio is checked.
  std::vector<int> CheckedRates() {
    std::vector<int> checked;
    for (const char* name :
         {"Rate22000Radio", "Rate11000Radio", "Rate7330Radio", "Rate5500Radio", "OtherRateRadio"}) {
      checked.push_back(Control<QRadioButton>(name)->isChecked() ? 1 : 0);
    }
    return checked;
  }
  // The sample rate sits at bytes 24 to 27 of a WAVE header with the lowest byte first, so the
  // file must have at least 28 bytes.
  std::uint32_t RateOfWave(const fs::path& path) {
    std::vector<std::byte> bytes = ReadFile(path);
    std::uint32_t rate = 0;
    // Runs i through 3, 2, 1, 0, taking the highest byte first. For 8000, which is 0x1F40, the
    // bytes are 40 1F 00 00: rate stays 0 for two steps, becomes 0x1F, then 0x1F40. The decrement
    // inside the condition lets the unsigned index stop after 0 without wrapping inside the body.
    for (std::size_t i = 4; i-- > 0;) {
      rate = (rate << 8) | std::to_integer<std::uint32_t>(bytes[24 + i]);
    }
    return rate;
  }

  // Kept apart from dir so that played.wav never turns up in dir.Names() or in the window's file
  // list.
  TempDir captures;
  // The content of bell.raw, to compare with what was converted or played.
  std::vector<std::byte> samples;
};

TEST_F(MainWindowTest, StartsInItsStartState) {
  EXPECT_EQ(window->windowTitle(), "Quavermill Converter");
  EXPECT_EQ(FileName()->text(), "*.*");
  EXPECT_EQ(Entries("FileList"), (std::vector<std::string>{"bell.raw", "gong", "short.raw"}));
  EXPECT_EQ(Entries("DirectoryList"), (std::vector<std::string>{"[..]", "[sub]"}));
  EXPECT_EQ(Control<QLabel>("PathText")->text().toStdString(), fs::current_path().string());
  EXPECT_EQ(CheckedRates(), (std::vector<int>{1, 0, 0, 0, 0}));
  EXPECT_FALSE(OtherRate()->isVisible());
  // The field holds a pattern and not a file's name, so there is something to list but nothing to
  // convert or play.
  EXPECT_FALSE(Enabled("ConvertButton"));
  EXPECT_FALSE(Enabled("TestButton"));
  EXPECT_TRUE(Enabled("OkButton"));
  // No control may have the focus at the start; the Tab tests count on the first Tab reaching
  // OkButton from here.
  EXPECT_TRUE(Focused() == nullptr || Focused() == window.get());
}

TEST_F(MainWindowTest, IsAFixedWindowWithoutMaximizing) {
  // Equal smallest and largest sizes are what make the window impossible to resize.
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  // The outer size, frame included, whereas the places in kLayout count from the client area.
  EXPECT_EQ(window->frameGeometry().size(), QSize(520, 330));
  Qt::WindowFlags flags = window->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  // The icon of the window's class, and the same picture drawn for title bars and taskbars.
  EXPECT_EQ(window->windowIcon().availableSizes(),
            (QList<QSize>{QSize(32, 32), QSize(16, 16), QSize(24, 24)}));
}

// A list is cut to its whole rows (ListsShowWholeRowsOnly).
TEST_F(MainWindowTest, HasTheControlsOfItsLayoutInOrderAndNoOther) {
  std::vector<QWidget*> children = ChildrenInCreationOrder();
  // An assertion and not an expectation, because the loop indexes kLayout by the position of the
  // child and must not run past its end.
  ASSERT_EQ(children.size(), std::size(kLayout));
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Placed& row = kLayout[i];
    SCOPED_TRACE(row.name);
    QWidget* control = children[i];
    // Finding the same widget by its id as by its position ties the ids, which notifications
    // carry, to the layout's order.
    EXPECT_EQ(GetDlgItem(window.get(), row.id), control);
    EXPECT_EQ(control->objectName(), row.name);
    EXPECT_EQ(control->metaObject()->className(), "quavermill::" + std::string(row.kind));
    // PathText has no fixed caption, since the window puts the current directory there at once.
    if (row.caption) {
      EXPECT_EQ(GetWindowText(control, 80), row.caption);
    }
    QRect area = control->geometry();
    EXPECT_EQ(area.topLeft(), row.area.topLeft());
    EXPECT_EQ(area.width(), row.area.width());
    if (qobject_cast<ListBox*>(control)) {
      EXPECT_LE(area.height(), row.area.height());
    } else {
      EXPECT_EQ(area.height(), row.area.height());
    }
  }
  EXPECT_TRUE(Control<QPushButton>("OkButton")->isDefault());
}

TEST_F(MainWindowTest, EveryPointOfAControlReachesTheControlOnTop) {
  // childAt passes over hidden widgets, so the field for the typed rate has to be shown before its
  // points can be tested.
  ClickAt(GetDlgItem(window.get(), ControlId::OtherRateRadio)->geometry().center());
  ASSERT_TRUE(OtherRate()->isVisible());
  // Where two controls overlap, the one made first lies on top.
  const std::map<std::pair<int, int>, std::string> covered = {
      {{347, 54}, "Rate22000Radio"}, {{422, 54}, "Rate22000Radio"}, {{428, 54}, "Rate11000Radio"},
      {{503, 54}, "Rate11000Radio"}, {{347, 81}, "Rate7330Radio"},  {{422, 81}, "Rate7330Radio"},
      {{428, 81}, "Rate5500Radio"},  {{495, 81}, "Rate5500Radio"},
  };
  // The points tried are the centre and the four corners, each corner one pixel inside.
  // Rate7330Radio starts at (346, 53), so its first corner is (347, 54); that is still inside
  // Rate22000Radio, and the map names the latter. A point that is not in the map must reach the
  // row's own control.
  for (const Placed& row : kLayout) {
    QRect area = GetDlgItem(window.get(), row.id)->geometry();
    for (QPoint point :
         {area.center(), area.topLeft() + QPoint(1, 1), area.topRight() + QPoint(-1, 1),
          area.bottomLeft() + QPoint(1, -1), area.bottomRight() + QPoint(-1, -1)}) {
      QWidget* hit = ControlHolding(window->childAt(point));
      std::string reached = hit ? hit->objectName().toStdString() : "the window";
      SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(point.x()) + "," +
                   std::to_string(point.y()));
      // The mouse goes through a group box to whatever lies under it.
      if (std::string_view(row.kind) == "GroupBox") {
        // Only the absence of a group box is asked for: beneath it may lie another control or the
        // bare window, and the cast of nullptr gives nullptr.
        EXPECT_FALSE(qobject_cast<QGroupBox*>(hit)) << reached;
        continue;
      }
      auto cover = covered.find({point.x(), point.y()});
      EXPECT_EQ(reached, cover == covered.end() ? row.name : cover->second);
    }
  }
}

TEST_F(MainWindowTest, ClicksReachTheFieldAndTheListsUnderTheirGroups) {
  // Past the end of the text, near the field's right edge.
  ClickAt(FileName()->mapTo(window.get(), QPoint(FileName()->width() - 6, 15)));
  // FileNameGroup is made before the field and so lies above it, yet the click must come through
  // and put the caret after the last character.
  EXPECT_EQ(Focused(), FileName());
  EXPECT_EQ(FileName()->cursorPosition(), FileName()->text().size());

  ClickAt(CentreOfRow("FileList", 1));
  EXPECT_EQ(SendMessage(Control<ListBox>("FileList"), LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Focused()->objectName(), "FileList");
  ClickAt(CentreOfRow("DirectoryList", 1));
  EXPECT_EQ(SendMessage(Control<ListBox>("DirectoryList"), LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Focused()->objectName(), "DirectoryList");
}

// Compares pictures of one control before, during and after it has the focus. The last comparison
// must be exact, which proves that the focus mark was the only change and that it goes away
// completely.
TEST_F(MainWindowTest, TheFocusIsAlwaysMarked) {
  struct Case {
    const char* name;
    std::function<void()> moveFocus;
  };
  // The start leaves no control focused and each round ends with the focus on the window, so Tab
  // finds OkButton next. The radio is given the focus directly, and it is the one already checked,
  // so that a moved check mark cannot pass for a focus mark.
  const Case cases[] = {
      {"OkButton", [&] { Key(Qt::Key_Tab); }},
      {"Rate22000Radio", [&] { Control("Rate22000Radio")->setFocus(Qt::ShortcutFocusReason); }},
      {"FileList", [&] { Key(Qt::Key_F, Qt::AltModifier); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QRect area = Control(c.name)->geometry();
    QImage before = Picture().copy(area);
    c.moveFocus();
    ASSERT_EQ(Focused(), Control(c.name));
    EXPECT_NE(Picture().copy(area), before);
    window->setFocus();
    EXPECT_EQ(Picture().copy(area), before);
  }
  // Reaching the list by its mnemonic gives it the focus without picking a row.
  EXPECT_EQ(SendMessage(Control<ListBox>("FileList"), LB_GETCURSEL, 0, 0), LB_ERR);
}

// The list must be as high as whole rows allow within the 150 pixels of its place. With rows of 20
// pixels, a height from 131 to 150 passes: at 130 or less another row would have fitted.
TEST_F(MainWindowTest, ListsShowWholeRowsOnly) {
  for (const char* name : {"FileList", "DirectoryList"}) {
    auto* list = Control<ListBox>(name);
    int row = list->sizeHintForRow(0);
    ASSERT_GT(row, 0) << name;
    EXPECT_EQ(list->viewport()->height() % row, 0) << name;
    EXPECT_LE(list->height(), 150) << name;
    EXPECT_GT(list->height(), 150 - row) << name;
  }
}

// The window chooses its handler by the control's id alone. Codes that a radio button would not
// send, such as LBN_DBLCLK, must therefore act just as BN_CLICKED does.
TEST_F(MainWindowTest, EveryNotificationOfAControlReachesItsHandler) {
  for (NotificationCode code : {BN_CLICKED, EN_SETFOCUS, LBN_DBLCLK}) {
    window->OnNotification({ControlId::OtherRateRadio, nullptr, code});
    EXPECT_TRUE(OtherRate()->isVisible()) << code;
    window->OnNotification({ControlId::Rate7330Radio, nullptr, code});
    EXPECT_FALSE(OtherRate()->isVisible()) << code;
  }
  // Neither the group's id nor an id that no control has may change anything. Exit comes last,
  // since it closes the window.
  window->OnNotification({ControlId::SampleRateGroup, nullptr, BN_CLICKED});
  window->OnNotification({999, nullptr, BN_CLICKED});
  EXPECT_FALSE(OtherRate()->isVisible());
  window->OnNotification({ControlId::ExitButton, nullptr, EN_KILLFOCUS});
  EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, ARadioClickIsToldToItsGroupFirst) {
  // Drops what was recorded before, so that the indices below count from this click.
  window->seen.clear();
  Click("Rate11000Radio");
  ASSERT_EQ(window->seen.size(), 2u);
  EXPECT_EQ(window->seen[0].id, ControlId::SampleRateGroup);
  EXPECT_EQ(window->seen[1].id, ControlId::Rate11000Radio);
}

TEST_F(MainWindowTest, TypedNameSetsTheButtonsAndProgramTextNever) {
  struct Case {
    QString typed;
    bool ok, test, convert;
  };
  // A wildcard anywhere in the text makes it a pattern, even in the directory part as in
  // "so?nds/bell.raw", and leaves only Ok enabled. Text without one counts as a file's name and
  // enables Test and Convert; whether the file exists is not asked here.
  const Case cases[] = {
      {"bell.raw", false, true, true},
      {"*.raw", true, false, false},
      {"so?nds/bell.raw", true, false, false},
      {"gong", false, true, true},
  };
  for (const Case& c : cases) {
    TypeFileName(c.typed);
    EXPECT_EQ(Enabled("OkButton"), c.ok) << c.typed.toStdString();
    EXPECT_EQ(Enabled("TestButton"), c.test) << c.typed.toStdString();
    EXPECT_EQ(Enabled("ConvertButton"), c.convert) << c.typed.toStdString();
  }
  FileName()->selectAll();
  QTest::keyClick(FileName(), Qt::Key_Delete);
  EXPECT_FALSE(Enabled("OkButton") || Enabled("TestButton") || Enabled("ConvertButton"));

  // Text set by the program must not be taken for typing. The field was just emptied and all three
  // buttons were disabled, so they have to stay so although it now names an existing file.
  SetDlgItemText(window.get(), ControlId::FileNameEdit, "bell.raw");
  EXPECT_FALSE(Enabled("OkButton") || Enabled("TestButton") || Enabled("ConvertButton"));
}

// Convert and Test are disabled while the field holds a pattern, and the typed rate's field is
// hidden, so Tab passes them by. It does not stop at the radio buttons either, and after
// DirectoryList it wraps round to OkButton.
TEST_F(MainWindowTest, TabVisitsTheTabStopsInTableOrderAndGoesRound) {
  std::vector<std::string> visited;
  for (int i = 0; i < 7; ++i) {
    Key(Qt::Key_Tab);
    visited.push_back(Focused()->objectName().toStdString());
  }
  EXPECT_EQ(visited,
            (std::vector<std::string>{"OkButton", "AboutButton", "ExitButton", "FileNameEdit",
                                      "FileList", "DirectoryList", "OkButton"}));
  Key(Qt::Key_Backtab);
  EXPECT_EQ(Focused()->objectName(), "DirectoryList");

  // Now the typed rate's field is visible, and the file name has enabled Test and Convert and
  // disabled Ok. Going backwards from FileNameEdit therefore meets those two, skips OkButton, and
  // wraps to OtherRateEdit at the end of the table.
  Click("OtherRateRadio");
  FileName()->setFocus();
  TypeFileName("bell.raw");
  visited.clear();
  for (int i = 0; i < 5; ++i) {
    Key(Qt::Key_Backtab);
    visited.push_back(Focused()->objectName().toStdString());
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"ExitButton", "TestButton", "ConvertButton",
                                               "AboutButton", "OtherRateEdit"}));
}

// An arrow moves the focus and the check together. Down runs 22000, 11000, 7330, 5500, Other and
// then 22000 again, and Up from there returns to Other; the field for the typed rate appears and
// disappears along the way.
TEST_F(MainWindowTest, ArrowsMoveTheCheckRoundTheRateGroup) {
  Click("Rate22000Radio");
  Key(Qt::Key_Down);
  EXPECT_EQ(Focused()->objectName(), "Rate11000Radio");
  EXPECT_EQ(CheckedRates(), (std::vector<int>{0, 1, 0, 0, 0}));
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  EXPECT_EQ(CheckedRates(), (std::vector<int>{0, 0, 0, 0, 1}));
  EXPECT_TRUE(OtherRate()->isVisible());
  Key(Qt::Key_Down);
  EXPECT_EQ(CheckedRates(), (std::vector<int>{1, 0, 0, 0, 0}));
  EXPECT_FALSE(OtherRate()->isVisible());
  Key(Qt::Key_Up);
  EXPECT_EQ(Focused()->objectName(), "OtherRateRadio");
}

TEST_F(MainWindowTest, MnemonicsActWithAltOrAloneOnAButton) {
  Key(Qt::Key_N, Qt::AltModifier);
  EXPECT_EQ(Focused(), FileName());
  Key(Qt::Key_F, Qt::AltModifier);
  EXPECT_EQ(Focused()->objectName(), "FileList");
  Key(Qt::Key_D, Qt::AltModifier);
  EXPECT_EQ(Focused()->objectName(), "DirectoryList");
  Key(Qt::Key_5, Qt::AltModifier);
  EXPECT_EQ(CheckedRates(), (std::vector<int>{0, 0, 0, 1, 0}));

  // With the focus on a button, a letter needs no Alt. The focus is placed by hand because the
  // keys above left it elsewhere.
  Control("AboutButton")->setFocus();
  Key(Qt::Key_R);
  EXPECT_EQ(CheckedRates(), (std::vector<int>{0, 0, 0, 0, 1}));
  EXPECT_TRUE(OtherRate()->isVisible());
  Key(Qt::Key_N);
  EXPECT_EQ(Focused(), FileName());
  // In a text field a letter is only a letter.
  Key(Qt::Key_X);
  EXPECT_TRUE(window->isVisible());

  Key(Qt::Key_X, Qt::AltModifier);
  EXPECT_FALSE(window->isVisible());
}

// Keys typed faster than a button could be seen to go down each act on what the one before left:
// no event is handled between them, as none is when a person types ahead of a busy window.
TEST_F(MainWindowTest, KeysTypedAtOnceFollowTheMnemonicsBeforeThem) {
  // Alt+R shows the rate field, and only then can Tab land in it and the digits reach it. If the
  // mnemonic acted later, through a queued event, the Tab and the digits would go to the wrong
  // control.
  Key(Qt::Key_R, Qt::AltModifier);
  Key(Qt::Key_Tab);
  for (Qt::Key digit : {Qt::Key_8, Qt::Key_0, Qt::Key_0, Qt::Key_0}) Key(digit);
  EXPECT_EQ(CheckedRates(), (std::vector<int>{0, 0, 0, 0, 1}));
  EXPECT_EQ(Focused(), OtherRate());
  EXPECT_EQ(OtherRate()->text(), "8000");

  Key(Qt::Key_N, Qt::AltModifier);
  for (Qt::Key key : {Qt::Key_B, Qt::Key_E, Qt::Key_L, Qt::Key_L, Qt::Key_Period, Qt::Key_R,
                      Qt::Key_A, Qt::Key_W}) {
    Key(key);
  }
  MessageBoxAnswerer answerer;  // the Warning of a rate that is not a standard one
  Key(Qt::Key_C, Qt::AltModifier);
  ASSERT_EQ(answerer.seen.size(), 1u);
  // The rate in the file shows that the digits, the name and the final mnemonic each arrived in
  // their own place.
  EXPECT_EQ(RateOfWave(dir / "BELL.WAV"), 8000u);
}

// Where the focus stands when a letter is pressed.
struct LetterStart {
  const char* focused;
  const char* typed;  // a name enables Convert and Test; without one the pattern enables Ok
};
// Test is disabled while the field holds the starting pattern, and a disabled button cannot hold
// the focus, so that start needs a file's name typed first.
constexpr LetterStart kLetterStarts[] = {{"OkButton", nullptr},
                                         {"AboutButton", nullptr},
                                         {"Rate7330Radio", nullptr},
                                         {"TestButton", "bell.raw"}};
// One letter for every mnemonic in the layout's captions, and Q, which none of them marks, to show
// that a letter without a mnemonic also acts alike in both ways. With four starts this makes 14
// times 4, or 56, tests.
constexpr Qt::Key kMnemonicLetters[] = {Qt::Key_O, Qt::Key_A, Qt::Key_C, Qt::Key_T, Qt::Key_X,
                                        Qt::Key_N, Qt::Key_F, Qt::Key_D, Qt::Key_2, Qt::Key_1,
                                        Qt::Key_7, Qt::Key_5, Qt::Key_R, Qt::Key_Q};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LetterStart. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const LetterStart& start, std::ostream* os) { *os << start.focused; }

// A letter alone on a button goes the way Alt and the letter go: the two keys leave the same
// control with the focus, the same rate checked and the same notifications sent, whichever control
// had the focus and whatever the letter opens. The About box is answered with Enter.
class LetterAloneOnAButtonTest
    : public MainWindowTest,
      public testing::WithParamInterface<std::tuple<LetterStart, Qt::Key>> {
 protected:
  struct Outcome {
    // Empty where nothing has the focus or where it lies in another window.
    std::string focused;
    std::vector<int> rates;
    // False once the letter has closed the window, as X does.
    bool shown;
    std::vector<int> notifiedIds;
  };

  // The key pressed in a window opened afresh, once whatever it started has ended.
  Outcome Press(const LetterStart& start, Qt::Key letter, Qt::KeyboardModifiers modifiers) {
    OpenWindow();
    if (start.typed) {
      Click("FileNameEdit");
      TypeFileName(start.typed);
    }
    // The focus is set only after the typing, which a disabled Test button depends on, and the
    // record is cleared only after both, since typing and focus changes can send notifications of
    // their own.
    Control(start.focused)->setFocus();
    window->seen.clear();
    Key(letter, modifiers);
    // Settled once a mnemonic's click has come and whatever it started has ended.
    EXPECT_TRUE(Eventually([&] {
      // A button pressed by its mnemonic may stay down for a moment before its click comes.
      // Besides that, an open box, a wait cursor, or an open window that is not active means that
      // the letter's effect is still under way.
      for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->isDown()) return false;
      }
      return !QApplication::activeModalWidget() && !QGuiApplication::overrideCursor() &&
             (!window->isVisible() || QApplication::activeWindow() == window.get());
    }));
    Outcome outcome{"", CheckedRates(), window->isVisible(), {}};
    if (Focused() && Focused()->window() == window.get()) {
      outcome.focused = Focused()->objectName().toStdString();
    }
    for (const Notification& n : window->seen) outcome.notifiedIds.push_back(n.id);
    return outcome;
  }
};

TEST_P(LetterAloneOnAButtonTest, ActsAsAltAndTheLetterFocusIncluded) {
  const auto& [start, letter] = GetParam();
  // The timer also fires inside the event loop of a modal box, where the test itself is held up
  // until the box closes.
  QTimer answerer;
  QObject::connect(&answerer, &QTimer::timeout, [] {
    QWidget* focused = QApplication::focusWidget();
    // Enter is sent only when the focus is within the modal box; sent to the main window instead,
    // it would click a button there and spoil the comparison.
    if (QApplication::activeModalWidget() && focused &&
        focused->window() == QApplication::activeModalWidget()) {
      QTest::keyClick(focused, Qt::Key_Return);
    }
  });
  answerer.start(10);
  Outcome withAlt = Press(start, letter, Qt::AltModifier);
  Outcome alone = Press(start, letter, Qt::NoModifier);
  // The two runs are compared with each other and not with fixed values, so the test needs no
  // table of what each letter does.
  EXPECT_EQ(alone.focused, withAlt.focused);
  EXPECT_EQ(alone.rates, withAlt.rates);
  EXPECT_EQ(alone.shown, withAlt.shown);
  EXPECT_EQ(alone.notifiedIds, withAlt.notifiedIds);
}

// Each start and letter a test of its own, so that they run side by side.
INSTANTIATE_TEST_SUITE_P(
    StartsAndLetters, LetterAloneOnAButtonTest,
    testing::Combine(testing::ValuesIn(kLetterStarts), testing::ValuesIn(kMnemonicLetters)),
    [](const testing::TestParamInfo<LetterAloneOnAButtonTest::ParamType>& test) {
      // Yields names such as "OkButton_O" or "Rate7330Radio_2". GoogleTest accepts only letters,
      // digits and underscores here and wants each name once, which the object names and
      // single-key sequences satisfy.
      return std::string(std::get<0>(test.param).focused) + "_" +
             QKeySequence(std::get<1>(test.param)).toString().toStdString();
    });

TEST_F(MainWindowTest, EnterClicksOkFromTheBrowserAndEscapeDoesNothing) {
  for (const char* name : {"FileNameEdit", "FileList", "DirectoryList"}) {
    Control(name)->setFocus();
    // Cleared after the focus has moved, so that the one notification expected is the click and
    // nothing from the focus change.
    window->seen.clear();
    Key(Qt::Key_Return);
    ASSERT_EQ(window->seen.size(), 1u) << name;
    EXPECT_EQ(window->seen[0].id, ControlId::OkButton);
    EXPECT_EQ(window->seen[0].code, BN_CLICKED);
  }
  window->seen.clear();
  Key(Qt::Key_Escape);
  EXPECT_TRUE(window->seen.empty());
  EXPECT_TRUE(window->isVisible());

  // A focused button takes Enter itself, ahead of the default button Ok.
  Control("ExitButton")->setFocus();
  Key(Qt::Key_Return);
  EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, FocusComesBackAfterAMessageBox) {
  MessageBoxAnswerer answerer;
  ChooseTypedRate("");
  TypeFileName("bell.raw");
  Click("ConvertButton");
  ASSERT_EQ(answerer.seen.size(), 1u);
  // The focus may come back only through events handled after the box has closed, hence the wait.
  EXPECT_TRUE(Eventually([&] { return Focused() == Control("ConvertButton"); }));
}

TEST_F(MainWindowTest, ExitAndCloseEndAtOnceWithoutAQuestion) {
  MessageBoxAnswerer answerer;
  Click("ExitButton");
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(answerer.seen.empty());
  // Shown again so that the same window can also be closed the way a title bar would do it.
  window->show();
  EXPECT_TRUE(window->close());
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"bell.raw", "gong", "short.raw", "sub"}));
}

// The digits-only filter, keystroke by keystroke: the digits are kept, and a letter after them
// brings them back.
TEST_F(MainWindowTest, TypedDigitsAreKeptWithAClearFlag) {
  Click("OtherRateRadio");
  for (char digit : std::string("8000")) {
    QTest::keyClick(OtherRate(), digit);
    // Qt sets this flag when a user edits a field, so finding it clear after every key shows that
    // the filter has dealt with that key.
    EXPECT_FALSE(OtherRate()->isModified());
  }
  EXPECT_EQ(OtherRate()->text(), "8000");
  MessageBoxAnswerer answerer;
  QTest::keyClick(OtherRate(), 'x');
  EXPECT_EQ(OtherRate()->text(), "8000");
  EXPECT_EQ(answerer.seen.size(), 1u);
}

TEST_F(MainWindowTest, ALetterPutsBackTheLastGoodTextAndSelection) {
  struct Case {
    const char* name;
    QString typed;
    QString kept;
    int caret;
  };
  // In "800x" the first three keys are accepted and stored, so the x brings back "800" with the
  // caret at 3. With x as the first key nothing good was stored yet, which gives an empty field
  // and caret 0. Each case opens a new window, so that no stored text carries over.
  const Case cases[] = {{"after 800", "800x", "800", 3}, {"first entry", "x", "", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenWindow();
    MessageBoxAnswerer answerer;
    ChooseTypedRate(c.typed);
    EXPECT_EQ(OtherRate()->text(), c.kept);
    EXPECT_EQ(OtherRate()->cursorPosition(), c.caret);
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, "Only numbers are allowed here (0..9)");
    EXPECT_EQ(answerer.seen[0].caption, "Input Error");
    EXPECT_EQ(answerer.seen[0].icon, QMessageBox::Critical);
  }
}

// The paste arrives as one change: two letters in it still give one box, and the digits among them
// are dropped as well, because the last good text was the empty one.
TEST_F(MainWindowTest, APasteWithALetterIsRejectedOnce) {
  MessageBoxAnswerer answerer;
  Click("OtherRateRadio");
  QApplication::clipboard()->setText("12a4b");
  QTest::keyClick(OtherRate(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(OtherRate()->text(), "");
  EXPECT_EQ(answerer.seen.size(), 1u);
}

// A letter past the ninth character passes; one before it puts back the nine digits last read.
TEST_F(MainWindowTest, OnlyTheFirstNineCharactersAreRead) {
  MessageBoxAnswerer answerer;
  // Ten digits, so the x becomes the eleventh character and is never looked at. After Home, the y
  // makes the first nine characters "y12345678", which are rejected; what returns is "123456789",
  // without the 0 and the x that lay beyond the part that is read.
  ChooseTypedRate("1234567890");
  QTest::keyClick(OtherRate(), 'x');
  EXPECT_EQ(OtherRate()->text(), "1234567890x");
  EXPECT_TRUE(answerer.seen.empty());
  QTest::keyClick(OtherRate(), Qt::Key_Home);
  QTest::keyClick(OtherRate(), 'y');
  EXPECT_EQ(OtherRate()->text(), "123456789");
  EXPECT_EQ(answerer.seen.size(), 1u);
}

TEST_F(MainWindowTest, HidingTheTypedRateKeepsIt) {
  ChooseTypedRate("8000");
  Click("Rate11000Radio");
  EXPECT_FALSE(OtherRate()->isVisible());
  Click("OtherRateRadio");
  EXPECT_TRUE(OtherRate()->isVisible());
  EXPECT_EQ(OtherRate()->text(), "8000");
}

// Convert, with each rate the user can give it.
TEST_F(MainWindowTest, ConvertsAtTheChosenRate) {
  struct Case {
    const char* name;
    const char* radio;
    QString typed;
    // The buttons to press, box by box; left empty where no box is expected, or where the box's
    // answer does not matter.
    std::vector<QMessageBox::StandardButton> answers;
    // The captions of the boxes expected, in order.
    std::vector<std::string> captions;
    std::uint32_t writtenRate;  // 0: nothing written
  };
  // A typed rate that equals a standard one passes without a question, any other from 1000 to
  // 99999 asks first, and the values just outside, 999 and 100000, are refused. "0008000" shows
  // that the number counts and not its length.
  const Case cases[] = {
      {"standard", "Rate11000Radio", "", {}, {}, 11000},
      {"typed 8000, cancelled", "OtherRateRadio", "8000", {QMessageBox::Cancel}, {"Warning"}, 0},
      {"typed 8000", "OtherRateRadio", "8000", {QMessageBox::Ok}, {"Warning"}, 8000},
      {"typed standard", "OtherRateRadio", "11000", {}, {}, 11000},
      {"lowest", "OtherRateRadio", "1000", {QMessageBox::Ok}, {"Warning"}, 1000},
      {"highest", "OtherRateRadio", "99999", {QMessageBox::Ok}, {"Warning"}, 99999},
      {"leading zeros", "OtherRateRadio", "0008000", {QMessageBox::Ok}, {"Warning"}, 8000},
      {"too low", "OtherRateRadio", "999", {}, {"Error"}, 0},
      {"too high", "OtherRateRadio", "100000", {}, {"Error"}, 0},
      {"empty", "OtherRateRadio", "", {}, {"Error"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One window serves all cases, so the previous output and the previous typed rate are removed
    // first; a BELL.WAV left behind would look like a result of this case.
    fs::remove(dir / "BELL.WAV");
    SetWindowText(OtherRate(), "");
    Click(c.radio);
    QTest::keyClicks(OtherRate(), c.typed);
    TypeFileName("bell.raw");
    MessageBoxAnswerer answerer(c.answers);
    Click("ConvertButton");

    std::vector<std::string> captions;
    for (const auto& box : answerer.seen) captions.push_back(box.caption);
    EXPECT_EQ(captions, c.captions);
    if (c.captions == std::vector<std::string>{"Warning"}) {
      EXPECT_EQ(answerer.seen[0].text, "Frequency is not a standard sample rate");
      EXPECT_EQ(answerer.seen[0].icon, QMessageBox::Question);
    }
    if (c.captions == std::vector<std::string>{"Error"}) {
      EXPECT_EQ(answerer.seen[0].text, "Invalid Frequency\nUse 1000 - 99999");
    }
    EXPECT_EQ(fs::exists(dir / "BELL.WAV"), c.writtenRate != 0);
    if (c.writtenRate != 0) {
      // Compares the whole file, so a wrong header field or a lost sample is caught and not only a
      // wrong rate.
      EXPECT_EQ(ReadFile(dir / "BELL.WAV"), Concat(ExpectedHeader(1000, c.writtenRate), samples));
      std::vector<std::string> files = Entries("FileList");
      EXPECT_NE(std::find(files.begin(), files.end(), "BELL.WAV"), files.end());
    }
  }
}

TEST_F(MainWindowTest, StandardRateIgnoresTheTypedOne) {
  ChooseTypedRate("999");
  Click("Rate5500Radio");
  TypeFileName("bell.raw");
  MessageBoxAnswerer answerer;
  Click("ConvertButton");
  EXPECT_TRUE(answerer.seen.empty());
  EXPECT_EQ(RateOfWave(dir / "BELL.WAV"), 5500u);
}

TEST_F(MainWindowTest, ConvertsWhateverTheNameLooksLike) {
  fs::create_directory(dir / "sub/deeper");
  WriteFile(dir / "sub/deeper/take.v2.raw", PatternBytes(50));
  WriteFile(dir / "echo.wav", Concat(ExpectedHeader(60, 8000), PatternBytes(60)));
  // The output's name is in capitals, only the last extension is replaced, and the directory keeps
  // its spelling. "TAKE.V2.RAW" also finds take.v2.raw. For echo.wav the plain result ECHO.WAV
  // would differ from the source only by case, so ECH1.WAV is written.
  const std::pair<QString, fs::path> cases[] = {
      {"gong", "GONG.WAV"},
      {"sub/deeper/TAKE.V2.RAW", "sub/deeper/TAKE.V2.WAV"},
      {dir.path().string().c_str() + QString("/bell.raw"), "BELL.WAV"},
      {"echo.wav", "ECH1.WAV"},
  };
  MessageBoxAnswerer answerer;
  for (const auto& [typed, written] : cases) {
    TypeFileName(typed);
    Click("ConvertButton");
    EXPECT_TRUE(fs::exists(dir / written)) << typed.toStdString();
  }
  EXPECT_TRUE(answerer.seen.empty());
  // 104 is a new header of 44 bytes and the 60 samples: the source's own header is not carried
  // over as sound.
  EXPECT_EQ(fs::file_size(dir / "ECH1.WAV"), 104u);
}

TEST_F(MainWindowTest, EngineFailuresAreShownAndTaken) {
  // A directory that occupies the output's name makes the writing fail although bell.raw can be
  // read.
  fs::create_directory(dir / "BELL.WAV");
  const std::pair<QString, std::string> cases[] = {
      {"missing.raw", "Unable to Open Sound File"},
      {"bell.raw", "File I/O Error"},
  };
  for (const auto& [typed, message] : cases) {
    MessageBoxAnswerer answerer;
    TypeFileName(typed);
    Click("ConvertButton");
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].caption, "Error");
    EXPECT_EQ(answerer.seen[0].text, message);
    // The window fetches the error when it shows it, so none is left to be reported by a later
    // conversion.
    EXPECT_EQ(GetConversionError(), ceSuccess);
  }
  // The failures leave nothing behind, not even a temporary file.
  EXPECT_EQ(dir.Names(),
            (std::vector<std::string>{"BELL.WAV", "bell.raw", "gong", "short.raw", "sub"}));
}

// The file browser, used with the mouse as a person would.
class FileBrowserTest : public MainWindowTest {
 protected:
  void FillDirectory() override {
    // The base's files come first; the tests here need both sets.
    MainWindowTest::FillDirectory();
    fs::create_directories(dir / "sub/deeper");
    WriteFile(dir / "sub/in-sub.raw", PatternBytes(20));
    WriteFile(dir / "sub/notes.txt", {});
  }
  // The row of the entry, or -1 where the list does not have it. The entry must be given as shown,
  // a directory with its brackets: "[sub]".
  int Row(const char* list, const std::string& entry) {
    std::vector<std::string> entries = Entries(list);
    auto found = std::find(entries.begin(), entries.end(), entry);
    return found == entries.end() ? -1 : static_cast<int>(found - entries.begin());
  }
  void ClickEntry(const char* list, const std::string& entry, bool twice = false) {
    int row = Row(list, entry);
    // Inside a helper an assertion ends only the helper. The test goes on, and its later
    // expectations may fail as a consequence.
    ASSERT_GE(row, 0) << entry;
    ClickAt(CentreOfRow(list, row), twice);
  }
  // The picked row, or LB_ERR for none. This is not the same as the keyboard's current row, which
  // can remain when nothing is picked.
  int Selected(const char* list) {
    return static_cast<int>(SendMessage(Control<ListBox>(list), LB_GETCURSEL, 0, 0));
  }
  // Ok, Test and Convert, in that order.
  std::vector<bool> Buttons() {
    return {Enabled("OkButton"), Enabled("TestButton"), Enabled("ConvertButton")};
  }
  std::string Path() { return Control<QLabel>("PathText")->text().toStdString(); }
  // The button states that go with a pattern in File Name; the next member holds those that go
  // with a file's name.
  const std::vector<bool> kPatternRow = {true, false, false};
  const std::vector<bool> kFileNameRow = {false, true, true};
};

TEST_F(FileBrowserTest, AClickedFileIsNamedAndADoubleClickedOnePlayed) {
  ClickEntry("DirectoryList", "[sub]");
  ClickEntry("FileList", "bell.raw");
  EXPECT_EQ(FileName()->text(), "bell.raw");
  EXPECT_EQ(Buttons(), kFileNameRow);
  // Picking a file takes away the pick in the other list, so at most one list tells what the field
  // means.
  EXPECT_EQ(Selected("DirectoryList"), LB_ERR);

  Click("Rate5500Radio");
  ClickEntry("FileList", "gong", true);
  EXPECT_EQ(FileName()->text(), "gong");
  std::vector<std::byte> played = ReadFile(captures / "played.wav");
  EXPECT_EQ(RateOfWave(captures / "played.wav"), 5500u);
  // The capture is a WAVE file too: its first 44 bytes are the header and the rest must be gong's
  // 300 samples.
  EXPECT_EQ(std::vector<std::byte>(played.begin() + 44, played.end()), PatternBytes(300, 6));
  EXPECT_EQ(fs::current_path(), dir.path());
}

TEST_F(FileBrowserTest, AClickedDirectoryShowsWhereOkGoes) {
  ClickEntry("FileList", "gong");
  ClickEntry("DirectoryList", "[sub]");
  EXPECT_EQ(FileName()->text(), "sub/*.*");
  EXPECT_EQ(Buttons(), kPatternRow);
  EXPECT_EQ(Selected("FileList"), LB_ERR);
  // A single click only writes the directory and the pattern into the field. The process's current
  // directory changes when Ok is clicked.
  EXPECT_EQ(fs::current_path(), dir.path());

  Click("OkButton");
  EXPECT_EQ(fs::current_path(), dir.path() / "sub");
  EXPECT_EQ(FileName()->text(), "*.*");
  EXPECT_EQ(Entries("FileList"), (std::vector<std::string>{"in-sub.raw", "notes.txt"}));
}

TEST_F(FileBrowserTest, DoubleClicksMoveIntoADirectoryAndUpAgain) {
  Click("FileNameEdit");
  TypeFileName("*.raw");
  Click("OkButton");
  ClickEntry("DirectoryList", "[sub]", true);
  EXPECT_EQ(fs::current_path(), dir.path() / "sub");
  EXPECT_EQ(Path(), (dir.path() / "sub").string());
  EXPECT_EQ(Entries("FileList"), std::vector<std::string>{"in-sub.raw"});
  EXPECT_EQ(Entries("DirectoryList"), (std::vector<std::string>{"[..]", "[deeper]"}));
  // Ok turned the typed pattern into capitals; it still matches names in small letters and stays
  // in force when the directory changes.
  EXPECT_EQ(FileName()->text(), "*.RAW");
  EXPECT_EQ(Buttons(), kPatternRow);
  EXPECT_EQ(Selected("FileList"), LB_ERR);
  EXPECT_EQ(Selected("DirectoryList"), LB_ERR);

  ClickEntry("DirectoryList", "[..]", true);
  EXPECT_EQ(fs::current_path(), dir.path());
  EXPECT_EQ(Entries("FileList"), (std::vector<std::string>{"bell.raw", "short.raw"}));
  EXPECT_EQ(FileName()->text(), "*.RAW");
}

TEST_F(FileBrowserTest, OkMakesTheTextsDirectoryCurrentAndItsLastPartThePattern) {
  struct Case {
    const char* typed;
    fs::path current;  // relative to the tree
    const char* mask;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"sub/*.raw", "sub", "*.RAW", {"in-sub.raw"}},
      {"*.raw", ".", "*.RAW", {"bell.raw", "short.raw"}},
      {"*.rawfile", ".", "*.RAWFILE", {}},
      {"s*/gong", ".", "GONG", {"gong"}},
      {"sub/deeper/*.*", "sub/deeper", "*.*", {}},
      {"nowhere/*.raw", ".", "*.RAW", {"bell.raw", "short.raw"}},
  };
  MessageBoxAnswerer answerer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The current directory belongs to the process and the case before may have moved it, so it is
    // set back before the relative text is entered.
    fs::current_path(dir.path());
    Click("FileNameEdit");
    TypeFileName(c.typed);
    Click("OkButton");
    // canonical resolves "." and any link in the temporary path, so that the comparison is between
    // real paths.
    EXPECT_EQ(fs::current_path(), fs::canonical(dir.path() / c.current));
    EXPECT_EQ(FileName()->text().toStdString(), c.mask);
    EXPECT_EQ(Entries("FileList"), c.files);
    EXPECT_EQ(Path(), fs::current_path().string());
    EXPECT_EQ(Buttons(), kPatternRow);
  }
  EXPECT_TRUE(answerer.seen.empty());
}

TEST_F(FileBrowserTest, TheFocusThroughAListRepeatsWhatItsSelectionSays) {
  Click("FileNameEdit");
  TypeFileName("bell.raw");
  Key(Qt::Key_Tab);
  EXPECT_EQ(Focused()->objectName(), "FileList");
  // Files has no row picked, and tabbing into it puts the pattern back in place of the typed name.
  EXPECT_EQ(FileName()->text(), "*.*");
  EXPECT_EQ(Buttons(), kPatternRow);

  ClickEntry("FileList", "gong");
  Key(Qt::Key_N, Qt::AltModifier);
  TypeFileName("typed");
  Key(Qt::Key_F, Qt::AltModifier);
  // gong is still picked in Files, so the focus coming back names it again over the typed text.
  EXPECT_EQ(FileName()->text(), "gong");
  EXPECT_EQ(Buttons(), kFileNameRow);

  // A list without a selection leaves a typed name alone; so does the other list's focus.
  SendMessage(Control<ListBox>("FileList"), LB_SETCURSEL, -1, 0);
  Key(Qt::Key_N, Qt::AltModifier);
  Key(Qt::Key_D, Qt::AltModifier);
  Key(Qt::Key_N, Qt::AltModifier);
  TypeFileName("typed");
  Key(Qt::Key_D, Qt::AltModifier);
  Key(Qt::Key_N, Qt::AltModifier);
  EXPECT_EQ(FileName()->text(), "typed");
  EXPECT_EQ(Buttons(), kFileNameRow);
}

TEST_F(FileBrowserTest, AnEmptyFileListIgnoresEverything) {
  Click("FileNameEdit");
  TypeFileName("*.none");
  Key(Qt::Key_Return);
  ASSERT_TRUE(Entries("FileList").empty());
  TypeFileName("bell.raw");
  Key(Qt::Key_Tab);
  // A double click in the middle of an empty list has no entry to act on: the typed name stays and
  // nothing is played.
  ClickAt(Control("FileList")->geometry().center(), true);
  Key(Qt::Key_Tab);
  EXPECT_EQ(FileName()->text(), "bell.raw");
  EXPECT_EQ(Buttons(), kFileNameRow);
  EXPECT_FALSE(fs::exists(captures / "played.wav"));
}

// A file that the system refuses to open for reading even for root, where it has one: a
// write-only attribute of sysfs.
std::optional<std::string> UnreadableEvenByRoot() {
  const char* path = "/sys/bus/platform/uevent";
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
  // errno is read only when the open failed, with no call in between that could change it. A file
  // that opens, or that fails for another reason such as not existing, is of no use to the test
  // and gives nullopt.
  if (fd >= 0 || errno != EACCES) return std::nullopt;
  return path;
}

// Started on a file, the window is where a click on that file's row leaves it, and Convert writes
// beside the file; started on a name that no conversion could read, it is as it starts without one
// and says so once.
TEST_F(FileBrowserTest, StartedOnAFileItIsInItsDirectoryWithItsRowPicked) {
  WriteFile(dir / "sub/.hidden.raw", PatternBytes(5));
  WriteFile(dir / "sub/secret.raw", PatternBytes(5));
  fs::permissions(dir / "sub/secret.raw", fs::perms::none);
  struct Case {
    std::string given;
    fs::path current;               // relative to the tree
    std::string name;               // in File Name
    bool picked;                    // in Files too
    std::string output;             // what Convert writes, or empty where the file cannot be opened
    bool needsPermissions = false;  // root may read anything
  };
  // Names are found in whatever case they are given, and the window then shows the spelling on
  // disk. A missing file, a directory, a name with a slash after it and a file without read
  // permission all leave the window in its start state.
  std::vector<Case> cases = {
      {(dir / "sub/in-sub.raw").string(), "sub", "in-sub.raw", true, "IN-SUB.WAV"},
      {"SUB/In-Sub.RAW", "sub", "in-sub.raw", true, "IN-SUB.WAV"},
      // Not listed, so named as if typed.
      {"sub/.hidden.raw", "sub", ".hidden.raw", false, ".HIDDEN.WAV"},
      {"sub/missing.raw", ".", "*.*", false, ""},
      {"sub", ".", "*.*", false, ""},
      {"sub/in-sub.raw/", ".", "*.*", false, ""},
      {"sub/secret.raw", ".", "*.*", false, "", true},
  };
  if (std::optional<std::string> unreadable = UnreadableEvenByRoot()) {
    cases.push_back({*unreadable, ".", "*.*", false, ""});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    // Root can open a file that has no permission bits, so the case would not fail as expected
    // there.
    if (c.needsPermissions && RunningAsRoot()) continue;
    // The relative names count from the tree's top, while the case before may have left the
    // process in sub.
    fs::current_path(dir.path());
    MessageBoxAnswerer answerer;
    OpenWindow(c.given);
    bool opens = !c.output.empty();
    if (!opens) {
      // The box may appear only after OpenWindow has returned, so it is waited for.
      ASSERT_TRUE(Eventually([&] { return !answerer.seen.empty(); }));
    }
    // Time for a second box, or a first one where none belongs.
    QTest::qWait(50);
    ASSERT_EQ(answerer.seen.size(), opens ? 0u : 1u);
    if (!opens) {
      EXPECT_EQ(answerer.seen[0].caption, "Error");
      EXPECT_EQ(answerer.seen[0].text, "Unable to Open Sound File");
      EXPECT_EQ(answerer.seen[0].icon, QMessageBox::Critical);
    }
    EXPECT_EQ(fs::current_path(), fs::canonical(dir.path() / c.current));
    EXPECT_EQ(Path(), fs::current_path().string());
    EXPECT_EQ(FileName()->text().toStdString(), c.name);
    EXPECT_EQ(Selected("FileList"), c.picked ? Row("FileList", c.name) : LB_ERR);
    EXPECT_EQ(Selected("DirectoryList"), LB_ERR);
    EXPECT_EQ(Buttons(), opens ? kFileNameRow : kPatternRow);
    if (!opens) continue;
    Click("ConvertButton");
    EXPECT_TRUE(fs::exists(dir / "sub" / c.output));
    // Two cases write IN-SUB.WAV; left in place, the first would satisfy the check of the second.
    fs::remove(dir / "sub" / c.output);
  }
}

// A directory of more files than Files shows at once, and more than a list lays out before it is
// first drawn.
class LongFileListTest : public FileBrowserTest {
 protected:
  void FillDirectory() override {
    FileBrowserTest::FillDirectory();
    fs::create_directories(dir / "kit");
    // Four digits with leading zeros make the alphabetical order of the list the numerical one, so
    // snare2400 really lies far down.
    for (int n = 1; n <= 2500; ++n) {
      WriteFile(dir / "kit" / QString::asprintf("snare%04d.raw", n).toStdString(), {});
    }
  }
};

// Where the start picks a row out of sight, the row is brought into view, where a click reaches
// it: near the top, and far down the list.
TEST_F(LongFileListTest, StartedOnAFileItsRowIsInView) {
  for (std::string picked : {"snare0020.raw", "snare2400.raw"}) {
    SCOPED_TRACE(picked);
    OpenWindow((dir / "kit" / picked).string());
    auto* list = Control<ListBox>("FileList");
    int row = Row("FileList", picked);
    ASSERT_EQ(Selected("FileList"), row);
    // A long list is laid out, and so scrolled, in batches as the window waits for input.
    EXPECT_TRUE(
        Eventually([&] { return list->viewport()->rect().contains(list->EntryRect(row)); }));
    // The neighbour is clicked first so that the field changes; the click on the picked row then
    // has to change it back, which proves that it reaches the row.
    ClickEntry("FileList", list->Entry(row - 1));
    ClickEntry("FileList", picked);
    EXPECT_EQ(FileName()->text().toStdString(), picked);
  }
}

// Convert lists the files again, the new one among them: the list stays where it was scrolled to.
TEST_F(LongFileListTest, AListingAfterConvertKeepsItsPlace) {
  OpenWindow((dir / "kit" / "snare2400.raw").string());
  auto* list = Control<ListBox>("FileList");
  auto inView = [&](const std::string& entry) {
    // The row is looked up by name on each call, because the listing after Convert has one more
    // entry and row numbers may shift.
    return list->viewport()->rect().contains(list->EntryRect(Row("FileList", entry)));
  };
  ASSERT_TRUE(Eventually([&] { return inView("snare2400.raw"); }));
  Click("ConvertButton");
  ASSERT_TRUE(fs::exists(dir / "kit" / "SNARE2400.WAV"));
  EXPECT_TRUE(inView("snare2399.raw"));
  QTest::qWait(50);
  // Asked a second time after a pause, since a long list is laid out in batches and a late one
  // could still move it.
  EXPECT_TRUE(inView("snare2399.raw"));
}

// After Convert, and after Ok lists the same directory again, the row that was picked is still
// the keyboard's current row, in view, and Down goes on from it.
TEST_F(LongFileListTest, ARefilledListKeepsItsCurrentRowInView) {
  struct Case {
    const char* name;
    std::function<void()> refill;
    // The entry that Down must reach. After Convert it is the new SNARE2400.WAV, which sorts right
    // after snare2400.raw whatever its case. After Ok with *.raw the new kind of file is not
    // listed, so it is snare2401.raw.
    const char* belowPicked;
  };
  const Case cases[] = {
      {"Convert", [&] { Click("ConvertButton"); }, "SNARE2400.WAV"},
      {"Ok",
       [&] {
         TypeFileName("*.raw");
         Click("OkButton");
       },
       "snare2401.raw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / "kit" / "SNARE2400.WAV");
    OpenWindow((dir / "kit" / "snare2400.raw").string());
    auto* list = Control<ListBox>("FileList");
    int picked = Row("FileList", "snare2400.raw");
    ASSERT_TRUE(
        Eventually([&] { return list->viewport()->rect().contains(list->EntryRect(picked)); }));
    c.refill();
    picked = Row("FileList", "snare2400.raw");
    // Refilling clears the pick but keeps the keyboard's current row, two separate things in the
    // list; Down starts from the latter.
    ASSERT_EQ(Selected("FileList"), LB_ERR);
    EXPECT_EQ(list->currentIndex().row(), picked);
    EXPECT_TRUE(list->viewport()->rect().contains(list->EntryRect(picked)));
    Key(Qt::Key_F, Qt::AltModifier);
    Key(Qt::Key_Down);
    EXPECT_EQ(FileName()->text().toStdString(), c.belowPicked);
  }
}

// The pixels that the window last showed of a list's row, once the repaints due are done: a
// fresh painting of the window would hide a mark left behind.
QImage ShownRow(QWidget* window, const ListBox* list, int row) {
  // The grab below takes what is on the screen, so repaints still waiting must be carried out
  // first.
  QCoreApplication::processEvents();
  QRect area = list->EntryRect(row).translated(list->viewport()->mapTo(window, QPoint()));
  return window->screen()->grabWindow(window->winId()).toImage().copy(area);
}

// After a change of directory the list has the focus and no current row, its first row marked;
// whatever makes another row current takes the mark away from the first.
TEST_F(FileBrowserTest, TheFocusMarkLeavesTheFirstRowWhenAnotherBecomesCurrent) {
  struct Case {
    const char* name;
    std::function<void()> move;
  };
  // The list has two entries, so each of these ways ends on row 1, the last one.
  const Case cases[] = {
      {"a click", [&] { ClickEntry("DirectoryList", "[deeper]"); }},
      {"PageDown", [&] { Key(Qt::Key_PageDown); }},
      {"End", [&] { Key(Qt::Key_End); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::current_path(dir.path());
    OpenWindow();
    ClickEntry("DirectoryList", "[sub]", true);
    auto* list = Control<ListBox>("DirectoryList");
    ASSERT_EQ(Focused(), list);
    ASSERT_EQ(Entries("DirectoryList"), (std::vector<std::string>{"[..]", "[deeper]"}));
    QImage marked = ShownRow(window.get(), list, 0);
    c.move();
    ASSERT_EQ(list->currentIndex().row(), 1);
    QImage afterMove = ShownRow(window.get(), list, 0);
    // Taking the focus from the list gives the picture of row 0 without any mark, the reference
    // for both comparisons. The first of them makes sure that there was a mark to lose, without
    // which the second would prove nothing.
    window->setFocus();
    QImage unfocused = ShownRow(window.get(), list, 0);
    EXPECT_TRUE(marked != unfocused) << "the first row was not marked to begin with";
    EXPECT_TRUE(afterMove == unfocused) << "the first row keeps a focus mark";
  }
}

// A list keeps what is picked in it, and the field and buttons stay as they are, when the mouse
// aims below its last entry: a click, a double-click, or a drag from there onto an entry.
TEST_F(FileBrowserTest, TheMouseBelowTheLastEntryKeepsThePick) {
  struct Case {
    const char* list;
    const char* entry;
    const char* name;  // in File Name once the entry is picked
    std::vector<bool> buttons;
  };
  const Case cases[] = {
      {"FileList", "gong", "gong", kFileNameRow},
      {"DirectoryList", "[sub]", "sub/*.*", kPatternRow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    auto* list = Control<ListBox>(c.list);
    // Two row heights below the last entry's centre is one and a half rows below its edge: past
    // every entry but still inside the list, as the assertion checks.
    QRect last = list->EntryRect(list->count() - 1);
    QPoint below =
        list->viewport()->mapTo(window.get(), last.center() + QPoint(0, 2 * last.height()));
    ASSERT_TRUE(list->geometry().contains(below));
    ClickEntry(c.list, c.entry);
    int picked = Selected(c.list);
    ClickAt(below);
    ClickAt(below, true);
    // A press on the empty part, moved to the first entry and released there; it must not pick
    // that entry.
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, below);
    QTest::mouseMove(window->windowHandle(), CentreOfRow(c.list, 0));
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, CentreOfRow(c.list, 0));
    EXPECT_EQ(Selected(c.list), picked);
    EXPECT_EQ(FileName()->text().toStdString(), c.name);
    EXPECT_EQ(Buttons(), c.buttons);
  }
  EXPECT_FALSE(fs::exists(captures / "played.wav"));
}

TEST_F(MainWindowTest, TheWindowConvertsAndPlaysTheFileNamedAndNoOther) {
  std::vector<std::byte> upper = PatternBytes(400, 2);
  // Now two files differ only by case. The exact spelling must win, which the content shows: 1000
  // samples from bell.raw against 400 from BELL.RAW.
  WriteFile(dir / "BELL.RAW", upper);
  TypeFileName("bell.raw");
  Click("ConvertButton");
  EXPECT_EQ(ReadFile(dir / "BELL.WAV"), Concat(ExpectedHeader(1000, 22000), samples));
  Click("TestButton");
  std::vector<std::byte> played = ReadFile(captures / "played.wav");
  EXPECT_EQ(std::vector<std::byte>(played.begin() + 44, played.end()), samples);

  MessageBoxAnswerer answerer;
  for (const char* button : {"ConvertButton", "TestButton"}) {
    // 256 characters are one more than a Linux file name may have, and "bell.raw/" asks for a
    // directory. Both must fail for Convert and for Test, which makes four boxes.
    TypeFileName(QString(256, 'n'));
    Click(button);
    TypeFileName("bell.raw/");
    Click(button);
  }
  ASSERT_EQ(answerer.seen.size(), 4u);
  for (const auto& box : answerer.seen) EXPECT_EQ(box.text, "Unable to Open Sound File");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"BELL.RAW", "BELL.WAV", "bell.raw", "gong",
                                                   "short.raw", "sub"}));
}

// ".." after a link leads where the system takes it, and the output lies beside what was read.
TEST_F(MainWindowTest, DotDotAfterALinkNamesTheFileTheSystemWouldOpen) {
  std::vector<std::byte> inSub = PatternBytes(60, 4);
  fs::create_directory(dir / "sub/deeper");
  WriteFile(dir / "sub/bell.raw", inSub);
  // The link leads to sub/deeper, so link/.. is sub and the text names sub/bell.raw with 60
  // samples. Striking out "link/.." as mere text would give the tree's own bell.raw with 1000.
  fs::create_directory_symlink("sub/deeper", dir / "link");
  MessageBoxAnswerer answerer;
  TypeFileName("link/../bell.raw");
  Click("ConvertButton");
  Click("TestButton");
  EXPECT_TRUE(answerer.seen.empty());
  EXPECT_EQ(ReadFile(dir / "sub/BELL.WAV"), Concat(ExpectedHeader(60, 22000), inSub));
  EXPECT_FALSE(fs::exists(dir / "BELL.WAV"));
  std::vector<std::byte> played = ReadFile(captures / "played.wav");
  EXPECT_EQ(std::vector<std::byte>(played.begin() + 44, played.end()), inSub);
}

// Cut to fit the longest path, these texts would name bell.raw and the pattern *.raw.or.
TEST_F(MainWindowTest, AFileNameLongerThanAnyPathIsNeverCut) {
  std::vector<std::byte> old = PatternBytes(30, 3);
  WriteFile(dir / "BELL.WAV", old);
  // The loop stops at 4086 characters and the extra slash makes 4087; "bell.raw.orig" adds 13 for
  // the 4100 checked below. A path cut at 4095 characters would keep 8 of those 13, exactly
  // "bell.raw", a file that exists.
  std::string dots;
  while (dots.size() < 4086) dots += "./";
  dots += "/";
  auto paste = [&](const std::string& text) {
    Click("FileNameEdit");
    FileName()->selectAll();
    QApplication::clipboard()->setText(QString::fromStdString(text));
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(FileName()->text().toStdString(), text);
  };
  paste(dots + "bell.raw.orig");
  ASSERT_EQ(FileName()->text().size(), 4100);

  MessageBoxAnswerer answerer;
  Click("ConvertButton");
  Click("TestButton");
  ASSERT_EQ(answerer.seen.size(), 2u);
  for (const auto& box : answerer.seen) {
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.text, "Unable to Open Sound File");
  }
  // A cut name would have converted bell.raw and replaced this file.
  EXPECT_EQ(ReadFile(dir / "BELL.WAV"), old);
  EXPECT_FALSE(fs::exists(captures / "played.wav"));

  // Ok takes such a text as a name of no place: its whole last part is the pattern, here.
  paste(dots + "*.raw.orig");
  Click("OkButton");
  EXPECT_EQ(FileName()->text(), "*.RAW.ORIG");
  EXPECT_EQ(fs::current_path(), fs::canonical(dir.path()));
  EXPECT_EQ(Entries("FileList"), std::vector<std::string>{});
  EXPECT_EQ(answerer.seen.size(), 2u);
  EXPECT_EQ(dir.Names(),
            (std::vector<std::string>{"BELL.WAV", "bell.raw", "gong", "short.raw", "sub"}));
}

// Test, played into a WAVE file.
TEST_F(MainWindowTest, TestPlaysTheSamplesAtTheChosenRate) {
  Click("Rate7330Radio");
  TypeFileName("bell.raw");
  Click("TestButton");
  std::vector<std::byte> played = ReadFile(captures / "played.wav");
  EXPECT_EQ(RateOfWave(captures / "played.wav"), 7330u);
  EXPECT_EQ(std::vector<std::byte>(played.begin() + 44, played.end()), samples);
  // The wait cursor shown during playback must be taken off again.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"bell.raw", "gong", "short.raw", "sub"}));
}

TEST_F(MainWindowTest, TestOfAWaveFileTypedInLowerCaseSkipsItsHeader) {
  std::vector<std::byte> body = PatternBytes(40, 8);
  WriteFile(dir / "echo.wav", Concat(ExpectedHeader(40, 44100), body));
  TypeFileName("echo.wav");
  Click("TestButton");
  std::vector<std::byte> played = ReadFile(captures / "played.wav");
  // The 40 samples alone, without the source's header in front, show that the file was recognised
  // by its small-letter extension.
  EXPECT_EQ(std::vector<std::byte>(played.begin() + 44, played.end()), body);
}

TEST_F(MainWindowTest, TestOfATooShortFilePlaysAndShowsNothing) {
  MessageBoxAnswerer answerer;
  TypeFileName("short.raw");
  Click("TestButton");
  // Too few bytes to play is not treated as an error: no box, no sound, and no wait cursor left
  // behind.
  EXPECT_TRUE(answerer.seen.empty());
  EXPECT_FALSE(fs::exists(captures / "played.wav"));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, TestFailureIsShownUnderTheHourglassAndARejectedRateNever) {
  MessageBoxAnswerer answerer;
  TypeFileName("missing.raw");
  Click("TestButton");
  ChooseTypedRate("");
  Click("TestButton");
  ASSERT_EQ(answerer.seen.size(), 2u);
  EXPECT_EQ(answerer.seen[0].text, "Unable to Open Sound File");
  // The file is opened after the wait cursor is set, so its failure is reported beneath it. The
  // rate is checked before that, so its box has the normal cursor.
  EXPECT_TRUE(answerer.seen[0].underWaitCursor);
  EXPECT_EQ(answerer.seen[1].text, "Invalid Frequency\nUse 1000 - 99999");
  EXPECT_FALSE(answerer.seen[1].underWaitCursor);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(GetConversionError(), ceSuccess);
}

TEST_F(MainWindowTest, ASoundThatCannotBePlayedIsAnErrorBoxSayingWhy) {
  ::setenv("ALSA_CONFIG_PATH", QUAVERMILL_TEST_ALSA_DIR "/no_device.conf", 1);
  MessageBoxAnswerer answerer;
  TypeFileName("bell.raw");
  Click("TestButton");
  ASSERT_EQ(answerer.seen.size(), 1u);
  EXPECT_EQ(answerer.seen[0].caption, "Error");
  EXPECT_EQ(answerer.seen[0].icon, QMessageBox::Critical);
  EXPECT_EQ(answerer.seen[0].text,
            "Cannot play on ALSA device \"default\": No such file or directory");
  EXPECT_TRUE(answerer.seen[0].underWaitCursor);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(FileName()->text(), "bell.raw");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"bell.raw", "gong", "short.raw", "sub"}));
}

// Test of a sound ten seconds long, and what a person can do while it plays.
class PlayingTest : public MainWindowTest {
 protected:
  void FillDirectory() override {
    MainWindowTest::FillDirectory();
    // At the default 22000 samples a second and one byte a sample, 220000 bytes last ten seconds.
    longSound = PatternBytes(220000, 9);
    WriteFile(dir / "long.raw", longSound);
  }
  // Presses Test on long.raw and, once it plays, does what is given; returns when Test has.
  std::chrono::steady_clock::duration TestWhile(const std::function<void()>& action) {
    TypeFileName("long.raw");
    // The click below returns only when playback has ended, so the action is queued beforehand and
    // runs from the event loop that is kept going during the sound. Capturing by reference works
    // because the click is still in progress at that time.
    QTimer::singleShot(300, [&] {
      const QCursor* cursor = QGuiApplication::overrideCursor();
      // The wait cursor is the sign that Test was still running when the action came; the tests
      // check this flag so that a sound that ended early cannot pass.
      playing = cursor && cursor->shape() == Qt::WaitCursor;
      window->seen.clear();
      action();
    });
    auto started = std::chrono::steady_clock::now();
    Click("TestButton");
    return std::chrono::steady_clock::now() - started;
  }
  // The samples played, which are always the sound's first ones.
  std::size_t PlayedSamples() {
    std::vector<std::byte> played = ReadFile(captures / "played.wav");
    EXPECT_GE(played.size(), 44u);
    // Only the played part is compared, from the beginning, since a stopped sound is a shortened
    // copy of long.raw.
    EXPECT_TRUE(std::equal(played.begin() + 44, played.end(), longSound.begin()));
    return played.size() - 44;
  }

  std::vector<std::byte> longSound;
  bool playing = false;
};

TEST_F(PlayingTest, OnlyEscapeActsWhileTestPlaysAndTheWindowStillPaints) {
  std::vector<Notification> seenWhilePlaying;
  bool painted = false;
  auto elapsed = TestWhile([&] {
    Click("Rate11000Radio");
    Click("ConvertButton");
    Click("FileNameEdit");
    QTest::keyClicks(Focused(), "x");
    Key(Qt::Key_C, Qt::AltModifier);
    Key(Qt::Key_Tab);
    // The count is taken just before the update, so a higher one means that a paint event was
    // handled while the sound was playing.
    int paints = window->paints;
    window->update();
    painted = QTest::qWaitFor([&] { return window->paints > paints; }, 2000);
    // Copied before Escape, to tell what arrived during playback from what arrives afterwards.
    seenWhilePlaying = window->seen;
    Key(Qt::Key_Escape);
  });
  // Whatever was swallowed must not come later either.
  QTest::qWait(300);

  EXPECT_TRUE(playing);
  EXPECT_TRUE(painted);
  EXPECT_TRUE(seenWhilePlaying.empty());
  EXPECT_TRUE(window->seen.empty());
  EXPECT_LT(elapsed, std::chrono::seconds(5));
  // Fewer than 110000 samples, under five of the ten seconds, shows that Escape cut the sound
  // short and that the elapsed time is no accident.
  EXPECT_LT(PlayedSamples(), longSound.size() / 2);
  EXPECT_EQ(CheckedRates(), (std::vector<int>{1, 0, 0, 0, 0}));
  EXPECT_EQ(FileName()->text(), "long.raw");
  EXPECT_EQ(Focused(), Control("TestButton"));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(dir.Names(),
            (std::vector<std::string>{"bell.raw", "gong", "long.raw", "short.raw", "sub"}));
}

// The second click of the double-click that started the sound ends while it plays; the mouse
// must still reach whatever it clicks next.
TEST_F(PlayingTest, ASoundPlayedByADoubleClickAndStoppedLeavesTheMouseWorking) {
  QTimer::singleShot(300, [&] { Key(Qt::Key_Escape); });
  auto started = std::chrono::steady_clock::now();
  // The files are listed as bell.raw, gong, long.raw, short.raw, so row 2 is the long one.
  ClickAt(CentreOfRow("FileList", 2), true);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(FileName()->text(), "long.raw");
  EXPECT_LT(PlayedSamples(), longSound.size() / 2);

  Click("Rate11000Radio");
  EXPECT_EQ(CheckedRates(), (std::vector<int>{0, 1, 0, 0, 0}));
  Click("ConvertButton");
  // The conversion works after the stopped playback too: 44 bytes of header and all 220000
  // samples.
  EXPECT_EQ(fs::file_size(dir / "LONG.WAV"), 44 + longSound.size());
}

TEST_F(PlayingTest, ClosingTheWindowDuringTestStopsTheSoundAndCloses) {
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"Exit clicked", [&] { Click("ExitButton"); }},
      {"Alt+X", [&] { Key(Qt::Key_X, Qt::AltModifier); }},
      {"the window closed", [&] { window->close(); }},
  };
  MessageBoxAnswerer answerer;
  for (const auto& [way, action] : ways) {
    SCOPED_TRACE(way);
    // Each way closes the window, so it is shown again, and it must be active before the keys can
    // find a focused control.
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto elapsed = TestWhile(action);
    EXPECT_TRUE(playing);
    EXPECT_FALSE(window->isVisible());
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    EXPECT_LT(PlayedSamples(), longSound.size() / 2);
  }
  EXPECT_TRUE(answerer.seen.empty());
}

}  // namespace

}  // namespace quavermill
