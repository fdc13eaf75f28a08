/*
 * Turns download states into display text, for running downloads and for ended ones.
 * DownloadMeter::Rows is the only part with memory: each call adds a sample per download, and the
 * speed comes from the oldest and newest samples kept. The other functions work from their
 * arguments alone.
 */
#include "host/download_rows.h"

#include <cstdio>

#include "download/target_path.h"

namespace {

// The buffer fits the largest result FormatSize can ask for: 2^64 bytes is "17179869184.00 GB", 17
// characters.
std::string WithDecimals(double value, int decimals, const char* unit) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.*f %s", decimals, value, unit);
  return text;
}

// The speed over the samples kept, in bytes per second; negative while there is only one.
double SpeedOf(const std::deque<std::pair<std::uint64_t, std::uint64_t>>& kept) {
  // Equal times would divide by zero and a backward step would wrap the unsigned difference, so
  // both count as no speed yet.
  if (kept.size() < 2 || kept.back().first <= kept.front().first) return -1;
  const double bytes = static_cast<double>(kept.back().second - kept.front().second);
  // Samples of 1000 bytes at 1000 ms and 5000 bytes at 3000 ms give 4000 * 1000 / 2000 = 2000
  // bytes per second.
  return bytes * 1000.0 / static_cast<double>(kept.back().first - kept.front().first);
}

}  // namespace

std::string FormatSize(std::uint64_t bytes) {
  constexpr double KIB = 1024.0;
  if (bytes < 1024) return std::to_string(bytes) + " B";
  const double value = static_cast<double>(bytes);
  if (value < KIB * KIB) return WithDecimals(value / KIB, 1, "KB");
  if (value < KIB * KIB * KIB) return WithDecimals(value / (KIB * KIB), 1, "MB");
  // A patch of a few GB changes slowly in tenths, so a second decimal shows it moving.
  return WithDecimals(value / (KIB * KIB * KIB), 2, "GB");
}

std::vector<platform::StatusRow> DownloadMeter::Rows(const std::vector<DownloadProgress>& running,
                                                     std::uint64_t nowMs) {
  // Receives only the downloads in `running`; replacing `samples` with it at the end drops the
  // histories of the rest.
  std::map<std::uint64_t, std::deque<std::pair<std::uint64_t, std::uint64_t>>> kept;
  std::vector<platform::StatusRow> rows;
  // Four downloads fill four rows; six show three, leaving the last row to count the other three.
  const std::size_t shown =
      running.size() > MAX_DOWNLOAD_ROWS ? MAX_DOWNLOAD_ROWS - 1 : running.size();
  for (const DownloadProgress& download : running) {
    auto& history = kept[download.id];
    // A new download has no entry yet, so the lookup creates an empty history to move.
    history = std::move(samples[download.id]);
    history.emplace_back(nowMs, download.received);
    // Two samples always survive, so a speed can still be worked out after a long gap between
    // calls.
    while (history.size() > 2 && nowMs - history.front().first > SPEED_WINDOW_MS) {
      history.pop_front();
    }
    // Skips only the row: the sample is already recorded, so a hidden download has its speed ready
    // when it moves up.
    if (rows.size() >= shown) continue;
    // Only the name may be shortened to fit the panel; the figures always show whole.
    platform::StatusRow row;
    row.lead = "正在下载";
    row.text = download.name;
    row.figures = FormatSize(download.received);
    // A total of zero means the size is unknown, so there is no share to divide out.
    if (download.total > 0) {
      // Caps the share at 100 percent when more bytes arrive than were announced.
      const std::uint64_t received =
          download.received < download.total ? download.received : download.total;
      // Integer division rounds down: 999 of 1000 bytes is 99, and 100 appears only once
      // everything has arrived.
      row.percent = static_cast<int>(received * 100 / download.total);
      row.figures += " / " + FormatSize(download.total) + "  " + std::to_string(row.percent) + "%";
    }
    const double speed = SpeedOf(history);
    // Zero still shows, as "0 B/s", so a stalled download differs from one not yet measured.
    if (speed >= 0) row.figures += "  " + FormatSize(static_cast<std::uint64_t>(speed)) + "/s";
    rows.push_back(std::move(row));
  }
  if (shown < running.size()) {
    platform::StatusRow more;
    more.text = "另有 " + std::to_string(running.size() - shown) + " 个下载正在进行";
    rows.push_back(std::move(more));
  }
  samples = std::move(kept);
  return rows;
}

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

platform::DesktopNotification DescribeEndedDownload(const EndedDownload& ended,
                                                    const std::string& applicationName) {
  platform::DesktopNotification notification;
  notification.applicationName = applicationName;
  if (ended.succeeded) {
    notification.title = "下载完成";
    notification.body = FileNameOf(ended.path) + " 已保存到 " + FolderOf(ended.path);
    notification.folder = FolderOf(ended.path);
    notification.openFolderLabel = "打开文件夹";
  } else {
    // The folder and its action label stay unset here.
    notification.title = "下载失败";
    notification.body = FileNameOf(ended.path) + " 没有下载完整，未保存为文件。已收到的部分在 " +
                        ended.path + PART_SUFFIX;
  }
  return notification;
}

platform::StatusRow EndedDownloadRow(const EndedDownload& ended, std::uint16_t command) {
  platform::StatusRow row;
  row.buttonCommand = command;
  if (ended.succeeded) {
    row.text = "下载完成：" + FileNameOf(ended.path) + "，已保存到 " + FolderOf(ended.path);
    row.buttonText = "打开文件夹";
  } else {
    row.text = "下载失败：" + FileNameOf(ended.path) + " 没有下载完整";
    row.buttonText = "知道了";
  }
  return row;
}
