#include "platform/fake/fake_desktop_notices.h"

namespace platform {
namespace {

struct State {
  std::map<std::pair<Window, std::uintptr_t>, unsigned> timers;
  std::map<Window, fake::PanelRecord> panels;
  // Panels get handles of their own, far above the fake's window numbers.
  Window nextPanel = 0x70000000;
  bool serviceAvailable = true;
  std::vector<DesktopNotification> shown;
  std::vector<std::string> folders;
};

State g_notices;

}  // namespace

bool SetTimer(Window window, std::uintptr_t id, unsigned milliseconds) {
  if (!IsWindow(window)) return false;
  g_notices.timers[{window, id}] = milliseconds;
  return true;
}

void KillTimer(Window window, std::uintptr_t id) {
  g_notices.timers.erase({window, id});
}

Window CreateStatusPanel(Window parent, int x, int y, int width) {
  if (!IsWindow(parent)) return NO_WINDOW;
  const Window panel = g_notices.nextPanel++;
  g_notices.panels[panel] = fake::PanelRecord{parent, Rect{x, y, x + width, y}, {}};
  return panel;
}

void SetStatusRows(Window panel, const std::vector<StatusRow>& rows) {
  const auto found = g_notices.panels.find(panel);
  if (found == g_notices.panels.end()) return;
  found->second.rows = rows;
  found->second.rect.bottom =
      found->second.rect.top + static_cast<int>(rows.size()) * STATUS_ROW_HEIGHT;
}

void ShowDesktopNotification(const DesktopNotification& notification, Window replyWindow,
                             std::uint16_t undeliveredCommand, LPARAM tag) {
  if (!g_notices.serviceAvailable) {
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
  g_notices = State();
}

std::map<std::pair<Window, std::uintptr_t>, unsigned> RunningTimers() {
  return g_notices.timers;
}

bool FireTimer(Window window, std::uintptr_t id) {
  if (g_notices.timers.count({window, id}) == 0) return false;
  SendMessage(window, WM_TIMER, id, 0);
  return true;
}

const PanelRecord* FindPanel(Window panel) {
  const auto found = g_notices.panels.find(panel);
  return found == g_notices.panels.end() ? nullptr : &found->second;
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
