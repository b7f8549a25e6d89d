#include "sample_rate_selection.h"

#include "control_ids.h"
#include "field_limits.h"
#include "main_window.h"
#include "names/sample_rate_rule.h"
#include "window_system/message_box.h"
#include "window_system/window_services.h"

std::string SavedRateText;
RateSelection SavedSelection;

void MainWindow::OnOtherRate(const Notification&) {
  ShowWindow(GetDlgItem(this, ControlId::OtherRateEdit), SW_SHOW);
}

void MainWindow::OnStandardRate(const Notification&) {
  ShowWindow(GetDlgItem(this, ControlId::OtherRateEdit), SW_HIDE);
}

// Setting the field's text from here leaves it not modified, so the notification that this raises,
// and those that the message box brings, pass through without effect.
void MainWindow::OnOtherRateEdit(const Notification&) {
  QWidget* field = GetDlgItem(this, ControlId::OtherRateEdit);
  if (SendMessage(field, EM_GETMODIFY, 0, 0) == 0) return;
  std::string text = GetWindowText(field, kRateBufferSize);
  if (IsDigitsOnly(text)) {
    SavedRateText = text;
    SendMessage(field, EM_SETMODIFY, 0, 0);
    std::intptr_t selection = SendMessage(field, EM_GETSEL, 0, 0);
    SavedSelection = {LOWORD(selection), HIWORD(selection)};
    return;
  }
  SetWindowText(field, SavedRateText);
  SendMessage(field, EM_SETSEL, 0, MAKELONG(SavedSelection.start, SavedSelection.end));
  MessageBox(this, "Only numbers are allowed here (0..9)", "Input Error", MB_OK | MB_ICONSTOP);
}

// The first checked standard-rate button gives the rate; with none checked, the typed one counts.
std::optional<std::int32_t> MainWindow::ReadSampleRate() {
  constexpr int kStandardRateRadios[] = {ControlId::Rate22000Radio, ControlId::Rate11000Radio,
                                         ControlId::Rate7330Radio, ControlId::Rate5500Radio};
  for (std::size_t i = 0; i < StandardRates.size(); ++i) {
    if (SendMessage(GetDlgItem(this, kStandardRateRadios[i]), BM_GETCHECK, 0, 0) > 0) {
      return StandardRates[i];
    }
  }
  if (std::optional<std::int32_t> rate =
          ParseTypedRate(GetDlgItemText(this, ControlId::OtherRateEdit, kRateBufferSize))) {
    return rate;
  }
  MessageBox(this, "Invalid Frequency\r\nUse 1000 - 99999", "Error", MB_OK | MB_ICONSTOP);
  return std::nullopt;
}
