/*
 * Imitates the desktop's timers, status panels, notices and folder opening in memory, with one
 * shared state behind them all. The platform calls change that state, and the functions in the
 * fake namespace inspect it, fire timers or switch the notification service off. No clock runs
 * here: a timer's message is sent only when FireTimer is called.
 */
#include "platform/fake/fake_desktop_notices.h"

#include "platform/fake/fake_platform.h"

namespace platform {
namespace {

struct State {
  std::map<std::pair<Window, std::uintptr_t>, unsigned> timers;
  // Each panel is a native child window of the fake desktop's, as on the desktop.
  std::map<Window, fake::PanelRecord> panels;
  bool serviceAvailable = true;
  std::vector<DesktopNotification> shown;
  std::vector<std::string> folders;
};

State g_notices;

}  // namespace

bool SetTimer(Window window, std::uintptr_t id, unsigned milliseconds) {
  if (!IsWindow(window)) return false;
  // Setting the same window and id again replaces the period instead of adding a second timer.
  g_notices.timers[{window, id}] = milliseconds;
  return true;
}

void KillTimer(Window window, std::uintptr_t id) {
  g_notices.timers.erase({window, id});
}

Window CreateStatusPanel(Window parent, int x, int y, int width) {
  const Window panel =
      fake::CreateNativeChildWindow(parent, Rect{x, y, x + width, y + STATUS_ROW_HEIGHT}, false);
  if (panel == NO_WINDOW) return NO_WINDOW;
  // The recorded rectangle starts with no height, as there are no rows yet; SetStatusRows derives
  // its bottom from the row count.
  g_notices.panels[panel] = fake::PanelRecord{parent, Rect{x, y, x + width, y}, {}};
  return panel;
}

void SetStatusRows(Window panel, const std::vector<StatusRow>& rows) {
  const auto found = g_notices.panels.find(panel);
  if (found == g_notices.panels.end() || !IsWindow(panel)) return;
  found->second.rows = rows;
  found->second.rect.bottom =
      found->second.rect.top + static_cast<int>(rows.size()) * STATUS_ROW_HEIGHT;
  ShowWindow(panel, rows.empty() ? ShowCommand::Hide : ShowCommand::Show);
}

void ShowDesktopNotification(const DesktopNotification& notification, Window replyWindow,
                             std::uint16_t undeliveredCommand, LPARAM tag) {
  if (!g_notices.serviceAvailable) {
    // Posted, not sent, so the caller has returned before the command is handled.
    PostMessage(replyWindow, WM_COMMAND, MakeCommandParam(undeliveredCommand, 0), tag);
    return;
  }
  g_notices.shown.push_back(notification);
}

bool OpenFolder(const std::string& folder) {
  g_notices.folders.push_back(folder);
  return true;
}

namespace fake {

void ResetDesktopNotices() {
  // Also makes the notification service available again.
  g_notices = State();
}

// A timer ends with its window, as on the desktop.
void ForgetTimersOfGoneWindows() {
  std::erase_if(g_notices.timers, [](const auto& timer) { return !IsWindow(timer.first.first); });
}

std::map<std::pair<Window, std::uintptr_t>, unsigned> RunningTimers() {
  ForgetTimersOfGoneWindows();
  return g_notices.timers;
}

bool FireTimer(Window window, std::uintptr_t id) {
  ForgetTimersOfGoneWindows();
  // The period plays no part, and firing does not remove the timer, so it can fire repeatedly
  // until killed.
  if (g_notices.timers.count({window, id}) == 0) return false;
  SendMessage(window, WM_TIMER, id, 0);
  return true;
}

const PanelRecord* FindPanel(Window panel) {
  const auto found = g_notices.panels.find(panel);
  // A destroyed panel's record stays in the map but is reported as absent. The pointer survives
  // later panel creation, but not a reset.
  return found == g_notices.panels.end() || !IsWindow(panel) ? nullptr : &found->second;
}

void SetNotificationServiceAvailable(bool available) {
  g_notices.serviceAvailable = available;
}

std::vector<DesktopNotification> ShownNotifications() {
  return g_notices.shown;
}

std::vector<std::string> OpenedFolders() {
  return g_notices.folders;
}

}  // namespace fake
}  // namespace platform
