#include "message_box.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QWidget>

#include "dialog_box.h"

namespace quavermill {

namespace {

QMessageBox::StandardButtons ButtonsFor(unsigned flags) {
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_YESNO:
      return QMessageBox::Yes | QMessageBox::No;
    default:
      return QMessageBox::Ok;
  }
}

QMessageBox::Icon IconFor(unsigned flags) {
  switch (flags & MB_ICONMASK) {
    case MB_ICONSTOP:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    default:
      return QMessageBox::NoIcon;
  }
}

// What a reader calls the icon: what it shows.
QString IconNameFor(QMessageBox::Icon icon) {
  switch (icon) {
    case QMessageBox::Critical:
      return "Error";
    case QMessageBox::Question:
      return "Question";
    default:
      return {};
  }
}

int AnswerFor(int button) {
  switch (button) {
    case QMessageBox::Cancel:
      return IDCANCEL;
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    default:
      return IDOK;
  }
}

}  // namespace

int MessageBox(QWidget* owner, const std::string& text, const std::string& caption,
               unsigned flags) {
  QMessageBox box(IconFor(flags), QString::fromStdString(caption),
                  QString::fromStdString(text).replace("\r\n", "\n"), ButtonsFor(flags), owner);
  // A file name in the text must show as it is, never as markup.
  box.setTextFormat(Qt::PlainText);
  FrameAsModalBox(box, WithCloseBox);
  for (QAbstractButton* button : box.buttons()) button->setIcon({});
  // Qt names the label of the box's icon so, and gives it no name that a reader could read.
  if (auto* icon = box.findChild<QLabel*>("qt_msgboxex_icon_label")) {
    icon->setAccessibleName(IconNameFor(box.icon()));
  }
  int answer = AnswerFor(box.exec());
  // The owner is active again once its box has gone, with the focus where it was.
  if (owner) owner->activateWindow();
  return answer;
}

}  // namespace quavermill
