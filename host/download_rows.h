#pragma once

// What the launcher says about downloads, in Simplified Chinese: a line for each running download
// with its size, share and speed, and the notice of each one that ended. Portable logic; the host
// window shows the lines in its status panel and the notices on the desktop.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "download/running_downloads.h"
#include "platform/desktop_notification.h"
#include "platform/status_panel.h"

// The most rows the host window's status panel shows at once, so it stays above the skin's
// buttons.
constexpr std::size_t MAX_DOWNLOAD_ROWS = 4;

// A byte count for people: "512 B", "12.3 KB", "4.0 MB", "1.25 GB" (units of 1024).
std::string FormatSize(std::uint64_t bytes);

// Measures each running download's speed from the progress it made over the last few seconds.
class DownloadMeter {
 public:
  // How far back the speed looks.
  static constexpr std::uint64_t SPEED_WINDOW_MS = 3000;

  // One row per running download, oldest first, at `nowMs` on a steady clock: its name, what has
  // arrived out of its announced size and the share as a bar when the size is known, and the
  // speed once there are two measurements. The name is the row's text, the only part that the
  // panel shortens; the sizes, share and speed are its figures. With more downloads than
  // MAX_DOWNLOAD_ROWS, the last row counts the ones not shown. Downloads that are gone are
  // forgotten.
  std::vector<platform::StatusRow> Rows(const std::vector<DownloadProgress>& running,
                                        std::uint64_t nowMs);

 private:
  // Time and bytes received, oldest first, for each download by its number.
  std::map<std::uint64_t, std::deque<std::pair<std::uint64_t, std::uint64_t>>> samples;
};

// The final file's name and folder from a full path.
std::string FileNameOf(const std::string& path);
std::string FolderOf(const std::string& path);

// The desktop notice for a download that ended: the file and the folder with an action to open
// the folder after a success; after a failure, that it failed, with the path its bytes stay at.
platform::DesktopNotification DescribeEndedDownload(const EndedDownload& ended,
                                                    const std::string& applicationName);

// The same notice as one row of the launcher's own panel, whose button (open the folder after a
// success, dismiss after a failure) posts `command`.
platform::StatusRow EndedDownloadRow(const EndedDownload& ended, std::uint16_t command);
