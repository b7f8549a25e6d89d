#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QLineEdit>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "widget_test_support.h"
#include "window_system/controls.h"

namespace quavermill {

namespace {

using namespace std::chrono_literals;

constexpr QAccessible::TextBoundaryType kBoundaries[] = {
    QAccessible::CharBoundary,      QAccessible::WordBoundary, QAccessible::SentenceBoundary,
    QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary,
};
enum Place { kBefore, kAt, kAfter };

QString Ask(QAccessibleTextInterface* text, Place place, int offset,
            QAccessible::TextBoundaryType boundary, int* start, int* end) {
  switch (place) {
    case kBefore:
      return text->textBeforeOffset(offset, boundary, start, end);
    case kAt:
      return text->textAtOffset(offset, boundary, start, end);
    case kAfter:
      return text->textAfterOffset(offset, boundary, start, end);
  }
  return {};
}

// The question being asked, for the report of one that never returns.
struct Progress {
  std::mutex mutex;
  std::string question;
};

// Asks every question of every boundary at every offset, the cursor's (-2) and the end's (-1)
// included, one past the end too, off the window's thread so that a question that never
// returns is seen as one.
void AskEverything(QAccessibleTextInterface* text, int length, Progress& progress) {
  for (QAccessible::TextBoundaryType boundary : kBoundaries) {
    for (Place place : {kBefore, kAt, kAfter}) {
      for (int offset = -2; offset <= length + 1; ++offset) {
        {
          std::lock_guard lock(progress.mutex);
          progress.question = "place " + std::to_string(place) + ", boundary " +
                              std::to_string(boundary) + ", offset " + std::to_string(offset);
        }
        int start = 0;
        int end = 0;
        Ask(text, place, offset, boundary, &start, &end);
      }
    }
  }
}

class AccessibleTextTest : public testing::Test {
 protected:
  RecordingWindow window;
};

TEST_F(AccessibleTextTest, EveryQuestionOfAReaderIsAnsweredAtOnce) {
  const QString texts[] = {"",
                           "*.*",
                           "abc def",
                           "a",
                           "  ",
                           "bell.raw",
                           "/home/someone/sounds/a rather long folder name/bell ringing.raw"};
  auto* field = qobject_cast<QLineEdit*>(window.Add(ControlKind::EditField, 1));
  window.ShowActive();
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
  ASSERT_NE(accessible, nullptr);
  QAccessibleTextInterface* text = accessible->textInterface();
  ASSERT_NE(text, nullptr);
  for (const QString& held : texts) {
    field->setText(held);
    field->setCursorPosition(static_cast<int>(held.size()));
    // A question that loops keeps its thread for good: the thread is left to the process's end.
    auto progress = std::make_shared<Progress>();
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> answered = done->get_future();
    std::thread([text, length = static_cast<int>(held.size()), progress, done] {
      AskEverything(text, length, *progress);
      done->set_value();
    }).detach();
    if (answered.wait_for(5s) != std::future_status::ready) {
      std::lock_guard lock(progress->mutex);
      FAIL() << "no answer in 5 s for \"" << held.toStdString() << "\": " << progress->question;
    }
  }
}

// The word a reader speaks as the caret moves by words is the one the caret stands at, the last
// one at the end of the text.
TEST_F(AccessibleTextTest, TheWordAtTheCaretIsTheOneItStandsAt) {
  auto* field = qobject_cast<QLineEdit*>(window.Add(ControlKind::EditField, 1, "abc def"));
  QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(field)->textInterface();
  int start = 0;
  int end = 0;
  EXPECT_EQ(text->textAtOffset(1, QAccessible::WordBoundary, &start, &end), "abc ");
  EXPECT_EQ(text->textAtOffset(7, QAccessible::WordBoundary, &start, &end), "def");
  EXPECT_EQ(std::make_pair(start, end), std::make_pair(4, 7));
  field->setCursorPosition(4);
  EXPECT_EQ(text->textAtOffset(-2, QAccessible::WordBoundary, &start, &end), "def");
  EXPECT_EQ(text->textBeforeOffset(-1, QAccessible::CharBoundary, &start, &end), "f");
  EXPECT_EQ(text->textAtOffset(3, QAccessible::LineBoundary, &start, &end), "abc def");
}

}  // namespace

}  // namespace quavermill
