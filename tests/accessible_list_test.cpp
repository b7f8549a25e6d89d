#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QTest>
#include <string>
#include <vector>

#include "widget_test_support.h"
#include "window_system/controls.h"

namespace quavermill {

namespace {

std::vector<std::string> Names(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("take" + std::to_string(i) + ".raw");
  return names;
}

class AccessibleListTest : public testing::Test {
 protected:
  void SetUp() override {
    m_list = qobject_cast<ListBox*>(m_window.Add(ControlKind::ListBox, 1));
    m_list->setGeometry(10, 10, 150, 200);
    m_list->FitToWholeRows();
    m_list->FillSilently(Names(10000), "/sounds");
    m_window.ShowActive();
    m_accessible = QAccessible::queryAccessibleInterface(m_list);
  }

  // A long list is laid out in batches, while the window waits for input.
  void WaitForLayout() {
    ASSERT_TRUE(Eventually([this] { return m_list->EntryRect(m_list->count() - 1).isValid(); }));
  }

  // The rows the list shows, as many as fit.
  int RowsShown() const {
    int rowHeight = m_list->EntryRect(0).height();
    return (m_list->viewport()->height() + rowHeight - 1) / rowHeight;
  }

  // Each child is an item named by the entry of its row, counting from the given one, and found
  // again at its index.
  void ExpectChildrenFrom(int first) {
    ASSERT_EQ(m_accessible->childCount(), RowsShown());
    for (int i = 0; i < m_accessible->childCount(); ++i) {
      QAccessibleInterface* child = m_accessible->child(i);
      ASSERT_NE(child, nullptr) << i;
      EXPECT_EQ(child->role(), QAccessible::ListItem);
      EXPECT_EQ(child->text(QAccessible::Name).toStdString(), m_list->Entry(first + i));
      EXPECT_EQ(child->parent(), m_accessible);
      EXPECT_EQ(m_accessible->indexOfChild(child), i);
      EXPECT_EQ(m_accessible->child(i), child) << "a row is one object to a reader";
    }
  }

  RecordingWindow m_window;
  ListBox* m_list = nullptr;
  QAccessibleInterface* m_accessible = nullptr;
};

// A reader that walks the window meets the rows in view, not a directory's every name, and finds
// them while the list is still being laid out as well.
TEST_F(AccessibleListTest, TheListsChildrenAreTheRowsInView) {
  ASSERT_NE(m_accessible, nullptr);
  EXPECT_EQ(m_accessible->role(), QAccessible::List);
  ExpectChildrenFrom(0);
  WaitForLayout();
  ExpectChildrenFrom(0);
  m_list->scrollToBottom();
  ExpectChildrenFrom(10000 - RowsShown());
  EXPECT_EQ(m_accessible->child(RowsShown()), nullptr);
}

TEST_F(AccessibleListTest, TheRowAtAPointIsTheRowShownThere) {
  QRect shown = m_list->EntryRect(2);
  QPoint at = m_list->viewport()->mapToGlobal(shown.center());
  QAccessibleInterface* row = m_accessible->childAt(at.x(), at.y());
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->text(QAccessible::Name), "take2.raw");
  EXPECT_EQ(row->rect(), QRect(m_list->viewport()->mapToGlobal(shown.topLeft()), shown.size()));
}

// The row the keys make current is the one a reader finds focused and selected, in view, far down
// the list too.
TEST_F(AccessibleListTest, TheRowTheKeysMakeCurrentIsTheFocusedOne) {
  WaitForLayout();
  m_list->setFocus();
  EXPECT_EQ(m_accessible->focusChild(), nullptr) << "no row is current yet";
  const std::pair<Qt::Key, std::string> keys[] = {
      {Qt::Key_Down, "take0.raw"}, {Qt::Key_End, "take9999.raw"}, {Qt::Key_Up, "take9998.raw"}};
  for (const auto& [key, name] : keys) {
    QTest::keyClick(m_list, key);
    QAccessibleInterface* current = m_accessible->focusChild();
    ASSERT_NE(current, nullptr) << name;
    EXPECT_EQ(current->text(QAccessible::Name).toStdString(), name);
    EXPECT_TRUE(current->state().focused) << name;
    EXPECT_TRUE(current->state().selected) << name;
    EXPECT_FALSE(current->state().offscreen) << name;
    EXPECT_GE(m_accessible->indexOfChild(current), 0) << name << " is not among the rows in view";
  }
  QAccessibleInterface* other = m_accessible->child(0);
  EXPECT_FALSE(other->state().focused);
  EXPECT_FALSE(other->state().selected);
}

}  // namespace

}  // namespace quavermill
