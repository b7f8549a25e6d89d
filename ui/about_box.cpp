#include "about_box.h"

#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>

#include "main_window.h"
#include "platform/system/system_memory.h"
#include "ui_about.h"
#include "window_system/accessibility.h"
#include "window_system/dialog_box.h"
#include "window_system/window_services.h"

namespace quavermill {

namespace {

enum AboutId : int {
  AboutMemoryText = 301,
  AboutModeText = 302,
  AboutVersionText = 306,
};

// The box from its template; its texts are read once, as it opens.
class AboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit AboutBox(QWidget* owner) : QDialog(owner) {
    m_form.setupUi(this);
    LayOutFromTemplate(*this);
    // Its mode line is two words, which Orca leaves unread in a dialog.
    PresentAsAlert(this);
    connect(m_form.AboutOkButton, &QPushButton::clicked, this, [this] { EndDialog(*this, 0); });
    SetDlgItemText(this, AboutModeText, ModeText(GetWinFlags()));
    SetDlgItemText(this, AboutMemoryText, FreeMemoryText(GetFreeSpace(GMEM_NOT_BANKED)));
    SetDlgItemText(this, AboutVersionText, std::string("Quavermill Converter ") + VersionText);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Only OK ends the box; Escape's cancel has no control to answer it.
    if (event->matches(QKeySequence::Cancel)) return;
    QDialog::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    // Only OK ends the box. A close request, from the window manager's close box or Alt+F4 or
    // from close(), is a cancel like Escape's and is left unanswered; OK's ending of the box sends
    // none.
    event->ignore();
  }

 private:
  Ui::AboutBox m_form;
};

}  // namespace

std::string ModeText(std::uint32_t winFlags) {
  // The high half carries no flags.
  std::uint32_t flags = winFlags & 0xFFFF;
  if (flags & WF_ENHANCED) return "Enhanced Mode";
  if (flags & WF_STANDARD) return "Standard Mode";
  return "Real Mode";
}

std::string FreeMemoryText(std::int64_t freeBytes) {
  return std::to_string(freeBytes) + " Bytes Free";
}

void MainWindow::OnAbout(const Notification&) {
  AboutBox box(this);
  DialogBox(box);
}

#include "about_box.moc"

}  // namespace quavermill
