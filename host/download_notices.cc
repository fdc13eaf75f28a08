/*
 * Every change to the downloads ends in UpdatePanel, which rebuilds all the panel's rows from the
 * running downloads and the notices kept here. The outcome of an ended download first goes out as
 * a desktop notice and waits in g_sentNotices. If the notice comes back undelivered, the outcome
 * moves to g_panelNotices and gets a button command. The state is shared without a lock, so all
 * calls must come from one thread.
 */
#include "host/download_notices.h"

#include <chrono>
#include <map>
#include <vector>

#include "common/commands.h"
#include "common/launcher_globals.h"
#include "download/running_downloads.h"
#include "host/download_rows.h"
#include "platform/desktop_notification.h"
#include "platform/status_panel.h"
#include "platform/timer.h"

using namespace platform;

namespace {

// The commands of the notice buttons, one per notice on the panel, reused in turn.
constexpr std::uint16_t NOTICE_COMMAND_COUNT = 100;

struct PanelNotice {
  EndedDownload ended;
  std::uint16_t command = 0;
};

Window g_panel = NO_WINDOW;
DownloadMeter g_meter;
bool g_refreshing = false;
// Outcomes whose desktop notice is on its way, by download number, in case it comes back.
std::map<std::uint64_t, EndedDownload> g_sentNotices;
// Notices the panel shows itself, oldest first.
std::vector<PanelNotice> g_panelNotices;
// Offset from CMD_DOWNLOAD_NOTICE_FIRST, from 0 to 99.
std::uint16_t g_nextNoticeCommand = 0;

std::uint64_t NowMs() {
  // The steady clock never jumps back when the system time is changed.
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// Running downloads first; the newest panel notices fill the rows that are left.
void UpdatePanel(Window host) {
  // The panel is made on first use; if that fails, the next update tries again.
  if (g_panel == NO_WINDOW) {
    g_panel =
        CreateStatusPanel(host, DOWNLOAD_PANEL_LEFT, DOWNLOAD_PANEL_TOP, DOWNLOAD_PANEL_WIDTH);
    if (g_panel == NO_WINDOW) return;
  }
  std::vector<StatusRow> rows = g_meter.Rows(RunningDownloads(), NowMs());
  std::vector<StatusRow> notices;
  for (auto notice = g_panelNotices.rbegin();
       notice != g_panelNotices.rend() && rows.size() + notices.size() < MAX_DOWNLOAD_ROWS;
       ++notice) {
    notices.push_back(EndedDownloadRow(notice->ended, notice->command));
  }
  // The loop collected the newest first, so this turns them round: with notices A, B, C and two
  // rows left, it took C, B and shows B above C.
  rows.insert(rows.end(), notices.rbegin(), notices.rend());
  SetStatusRows(g_panel, rows);
}

}  // namespace

void ShowDownloadStarted(Window host) {
  // Further downloads share the running timer.
  if (!g_refreshing) {
    g_refreshing = SetTimer(host, DOWNLOAD_PROGRESS_TIMER, DOWNLOAD_PROGRESS_PERIOD_MS);
  }
  UpdatePanel(host);
}

void RefreshDownloads(Window host) {
  // Updating before the check lets the last tick clear the ended rows.
  UpdatePanel(host);
  if (g_refreshing && !AnyDownloadRunning()) {
    KillTimer(host, DOWNLOAD_PROGRESS_TIMER);
    g_refreshing = false;
  }
}

void ShowEndedDownloads(Window host) {
  for (const EndedDownload& ended : TakeEndedDownloads()) {
    // Stored before the notice is sent, so that ShowUndeliveredNotice can find it by its id.
    g_sentNotices[ended.id] = ended;
    ShowDesktopNotification(DescribeEndedDownload(ended, g_windowTitle), host,
                            CMD_DOWNLOAD_NOTICE_UNDELIVERED, static_cast<LPARAM>(ended.id));
  }
  RefreshDownloads(host);
}

void ShowUndeliveredNotice(Window host, LPARAM tag) {
  const auto found = g_sentNotices.find(static_cast<std::uint64_t>(tag));
  // A tag that is unknown or was already moved to the panel is ignored.
  if (found == g_sentNotices.end()) return;
  PanelNotice notice;
  notice.ended = found->second;
  // Offset 99 is followed by 0.
  notice.command = static_cast<std::uint16_t>(CMD_DOWNLOAD_NOTICE_FIRST + g_nextNoticeCommand);
  g_nextNoticeCommand =
      static_cast<std::uint16_t>((g_nextNoticeCommand + 1) % NOTICE_COMMAND_COUNT);
  g_sentNotices.erase(found);
  // A command comes back into use only long after its notice left the panel.
  std::erase_if(g_panelNotices,
                [&notice](const PanelNotice& old) { return old.command == notice.command; });
  g_panelNotices.push_back(notice);
  UpdatePanel(host);
}

void EndDownloadNotices(Window host) {
  if (g_refreshing) KillTimer(host, DOWNLOAD_PROGRESS_TIMER);
  g_refreshing = false;
  // UpdatePanel would otherwise go on using the old handle.
  g_panel = NO_WINDOW;
  g_meter = DownloadMeter();
  g_sentNotices.clear();
  g_panelNotices.clear();
}

bool IsDownloadNoticeCommand(std::uint16_t command) {
  return command >= CMD_DOWNLOAD_NOTICE_FIRST &&
         command < CMD_DOWNLOAD_NOTICE_FIRST + NOTICE_COMMAND_COUNT;
}

void HandleDownloadNoticeCommand(Window host, std::uint16_t command) {
  for (auto notice = g_panelNotices.begin(); notice != g_panelNotices.end(); ++notice) {
    if (notice->command != command) continue;
    if (notice->ended.succeeded) OpenFolder(FolderOf(notice->ended.path));
    // The erase invalidates the iterator, so the loop must end here.
    g_panelNotices.erase(notice);
    UpdatePanel(host);
    return;
  }
}
