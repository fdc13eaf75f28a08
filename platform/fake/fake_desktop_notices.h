#pragma once

// Controls and observations of the fake timers, status panels and desktop notifications.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop_notification.h"
#include "platform/status_panel.h"
#include "platform/timer.h"

namespace platform::fake {

// Forgets every timer, panel, notification and opened folder, and makes the notification
// service available again.
void ResetDesktopNotices();

// The running timers, with their periods. A timer ends with its window.
std::map<std::pair<Window, std::uintptr_t>, unsigned> RunningTimers();

// Sends WM_TIMER for a running timer now, as the time passing would; false when it is not
// running.
bool FireTimer(Window window, std::uintptr_t id);

struct PanelRecord {
  Window parent = NO_WINDOW;
  Rect rect;
  std::vector<StatusRow> rows;
};
// The panel behind a handle, or nullptr. A panel is a native child window of its parent, shown
// while it has rows, and it goes away with its parent.
const PanelRecord* FindPanel(Window panel);

// Without a service, each notification is posted back as undelivered, as on a desktop without
// one. The default is a service that shows everything.
void SetNotificationServiceAvailable(bool available);
// Every notification handed to the service that showed it, oldest first.
std::vector<DesktopNotification> ShownNotifications();
// Every folder handed to OpenFolder.
std::vector<std::string> OpenedFolders();

}  // namespace platform::fake
