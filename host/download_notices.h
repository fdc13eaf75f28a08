#pragma once

// What the browser host window shows of downloads: while any runs, a status panel over the top
// of the skin's browser side with a line for each (name, amount, share, speed), refreshed twice a
// second; when one ends, a desktop notice naming the file and the folder with an action to open
// the folder, or saying that it failed. Where the desktop has no notification service, the
// notice is a line of the same panel instead, with a button. Main thread only.

#include <cstdint>

#include "platform/platform.h"

// The host window's timer that refreshes the panel.
constexpr std::uintptr_t DOWNLOAD_PROGRESS_TIMER = 1;
constexpr unsigned DOWNLOAD_PROGRESS_PERIOD_MS = 500;

// Where the panel lies in the host window, and how wide it is: along the top of the skin's
// browser side, left of the minimise and close glyphs and above the button plates, which stay
// free to click with MAX_DOWNLOAD_ROWS rows showing.
constexpr int DOWNLOAD_PANEL_LEFT = 410;
constexpr int DOWNLOAD_PANEL_TOP = 64;
constexpr int DOWNLOAD_PANEL_WIDTH = 500;

// A download began: the panel shows it and the refreshing starts.
void ShowDownloadStarted(platform::Window host);

// The refreshing timer fired: the panel shows where every download stands; with none running any
// more, the refreshing stops.
void RefreshDownloads(platform::Window host);

// One or more downloads ended: each gets its notice, and the panel drops it.
void ShowEndedDownloads(platform::Window host);

// The desktop could not show the notice of download `tag`: the panel shows it instead.
void ShowUndeliveredNotice(platform::Window host, platform::LPARAM tag);

// The host window is going: the refreshing stops and the panel, destroyed with the window, is
// forgotten, with the notices it showed.
void EndDownloadNotices(platform::Window host);

// True for the commands of the panel's notice buttons. Handling one opens the download's folder
// after a success and takes the notice off the panel.
bool IsDownloadNoticeCommand(std::uint16_t command);
void HandleDownloadNoticeCommand(platform::Window host, std::uint16_t command);
