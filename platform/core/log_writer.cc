#include "platform/core/log_writer.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace platform::core {

std::string LogLineStamp(const UtcTime& time) {
  char stamp[48];
  const int length =
      std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02dZ ", time.year, time.month,
                    time.day, time.hour, time.minute, time.second);
  return std::string(stamp, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::string LogRefusalLine(const std::string& where, const std::string& reason) {
  return "velk-launcher: no log file at " + where + ": " + reason + "\n";
}

LogWriter::LogWriter(LogFile& file, std::string path, std::uint64_t size, std::uint64_t bound)
    : file_(file), path_(std::move(path)), size_(size), bound_(bound) {}

void LogWriter::RotateIfFull() {
  if (open_ && size_ >= bound_) Rotate();
}

void LogWriter::Write(const char* data, std::size_t size) {
  while (size > 0 && open_) {
    const char* newline = static_cast<const char*>(std::memchr(data, '\n', size));
    const std::size_t length = newline != nullptr ? newline - data + 1 : size;
    std::string piece = atLineStart_ ? LogLineStamp(file_.Now()) : std::string();
    piece.append(data, length);
    std::string reason;
    if (file_.Append(piece.data(), piece.size(), reason)) {
      writeFailed_ = false;
    } else if (!writeFailed_) {
      writeFailed_ = true;
      file_.TellStandardError("velk-launcher: cannot write the log file " + path_ + ": " + reason +
                              "\n");
    }
    // What could not be written counts as well: a disk that takes nothing still rotates the log,
    // and the new file may be on a disk that has room.
    size_ += piece.size();
    atLineStart_ = newline != nullptr;
    // Only between lines, so no line is split across the two files.
    if (atLineStart_ && size_ >= bound_) Rotate();
    data += length;
    size -= length;
  }
}

void LogWriter::Rotate() {
  // Another launcher of the same user may have rotated the log already; then only the new file
  // is opened, so one rotation never throws away the other's log.
  if (file_.NameLeadsToOpenFile()) file_.RenameToOld();
  std::string reason;
  if (file_.Reopen(size_, reason)) return;
  open_ = false;
  file_.TellStandardError("velk-launcher: cannot open the log file " + path_ + ": " + reason +
                          "; its lines go to standard error only\n");
}

void LogEnd::Drained() {
  std::lock_guard<std::mutex> guard(lock_);
  drained_ = true;
  drainedChanged_.notify_all();
}

void LogEnd::Finish(const std::function<void()>& letGo, std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> guard(lock_);
  if (finished_) return;
  finished_ = true;
  letGo();
  drainedChanged_.wait_for(guard, wait, [this] { return drained_; });
}

}  // namespace platform::core
