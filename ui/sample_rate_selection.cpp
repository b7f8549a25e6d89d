#include "error_box.h"
#include "field_limits.h"
#include "main_window.h"
#include "names/sample_rate_rule.h"
#include "window_system/message_box.h"
#include "window_system/window_services.h"

namespace quavermill {

void MainWindow::OnOtherRate(const Notification&) { ShowWindow(m_otherRateEdit, SW_SHOW); }

void MainWindow::OnStandardRate(const Notification&) { ShowWindow(m_otherRateEdit, SW_HIDE); }

// Setting the field's text from here leaves it not modified, so the notification that this raises,
// and those that the message box brings, pass through without effect.
void MainWindow::OnOtherRateEdit(const Notification&) {
  EditField* field = m_otherRateEdit;
  if (SendMessage(field, EM_GETMODIFY, 0, 0) == 0) return;
  std::string text = GetWindowText(field, kRateBufferSize);
  if (IsDigitsOnly(text)) {
    m_savedRateText = text;
    SendMessage(field, EM_SETMODIFY, 0, 0);
    std::intptr_t selection = SendMessage(field, EM_GETSEL, 0, 0);
    m_savedSelection = {LOWORD(selection), HIWORD(selection)};
    return;
  }
  SetWindowText(field, m_savedRateText);
  SendMessage(field, EM_SETSEL, 0, MAKELONG(m_savedSelection.start, m_savedSelection.end));
  MessageBox(this, "Only numbers are allowed here (0..9)", "Input Error", MB_OK | MB_ICONSTOP);
}

// The first checked standard-rate button gives the rate; with none checked, the typed one counts.
std::optional<std::int32_t> MainWindow::ReadSampleRate() {
  RadioButton* const standardRateRadios[] = {m_rate22000Radio, m_rate11000Radio, m_rate7330Radio,
                                             m_rate5500Radio};
  for (std::size_t i = 0; i < StandardRates.size(); ++i) {
    if (SendMessage(standardRateRadios[i], BM_GETCHECK, 0, 0) > 0) return StandardRates[i];
  }
  if (std::optional<std::int32_t> rate =
          ParseTypedRate(GetWindowText(m_otherRateEdit, kRateBufferSize))) {
    return rate;
  }
  ShowErrorBox(this, "Invalid Frequency\r\nUse 1000 - 99999");
  return std::nullopt;
}

}  // namespace quavermill
