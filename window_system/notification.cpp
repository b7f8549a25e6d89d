/*
 * Passes controls' reports to their window through a shared slot that the window nulls on
 * destruction.
 */
#include "notification.h"

#include <QtGlobal>

namespace quavermill {

NotificationTarget::NotificationTarget() : m_self(std::make_shared<NotificationTarget*>(this)) {}

NotificationTarget::~NotificationTarget() { *m_self = nullptr; }

void Notifier::ReportTo(NotificationTarget& window, int id) {
  m_window = window.m_self;
  m_id = id;
}

void Notifier::Notify(NotificationCode code) const {
  Q_ASSERT_X(m_window, "Notify", "a control reports only to the window it was made in");
  // A null outer pointer means ReportTo never ran; a null inner one, that the window has gone.
  if (NotificationTarget* window = m_window ? *m_window : nullptr) {
    window->OnNotification({m_id, m_control, code});
  }
}

}  // namespace quavermill
