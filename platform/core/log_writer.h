#pragma once

// What the diagnostic log (platform/diagnostic_log.h) does the same on every system, written once
// because support reads one format from every system: the file's names and bound, the UTC time
// that begins each line, the one line on standard error when the file stops taking lines, the
// rotation past the bound, and the meeting of the thread that copies lines with the end of the
// process. A backend keeps only its system's part, behind LogFile: how it opens, writes and
// renames the file, where its original standard error is, and how it reads the clock. Nothing
// here touches a file or standard error itself.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace platform::core {

// Past this size the log becomes the old one: at most two files of about this size are kept.
constexpr std::uint64_t LOG_BOUND = std::uint64_t{1} << 20;
// The log's folder in the user's own folder for such files, the log and the one old log in it.
constexpr const char* LOG_FOLDER_NAME = "velk-launcher";
constexpr const char* LOG_NAME = "launcher.log";
constexpr const char* OLD_LOG_NAME = "launcher.log.1";
// How long the end of the process waits for the last lines to reach the file.
constexpr std::chrono::milliseconds LOG_FLUSH_WAIT{2000};

// A moment in UTC, as the system's clock gives it.
struct UtcTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The stamp that begins each line in the file, "2027-01-04T00:44:23Z " (with its one space), so
// support can match lines with a report.
std::string LogLineStamp(const UtcTime& time);

// The one line on standard error for a log that cannot be kept: "velk-launcher: no log file at
// <where>: <reason>", newline included. `where` is the log's path, or what stands for a folder
// the system does not name.
std::string LogRefusalLine(const std::string& where, const std::string& reason);

// The system's part of a kept log, which LogWriter calls from the one thread that writes the
// file. The file it speaks of is the log that is open now.
class LogFile {
 public:
  virtual ~LogFile() = default;

  // Appends all of `size` bytes to the file; false when they could not all be written, with
  // the system's description of why in `reason`.
  virtual bool Append(const char* data, std::size_t size, std::string& reason) = 0;

  // True when the log's name still leads to the open file: false once another launcher of the
  // same user (another deployment) has rotated it, or when that cannot be told.
  virtual bool NameLeadsToOpenFile() = 0;

  // Renames the log to the old log's name, replacing the old log. A failure changes nothing.
  virtual void RenameToOld() = 0;

  // Closes the open file and opens the one the log's name leads to now (made when missing), as
  // the log was opened at first, with `size` set to its length. False with the reason when it
  // cannot be opened; no file is open then.
  virtual bool Reopen(std::uint64_t& size, std::string& reason) = 0;

  // Writes one line to the standard error the launcher was given, when it was given one, never
  // to the log.
  virtual void TellStandardError(const std::string& line) = 0;

  // The time now.
  virtual UtcTime Now() = 0;
};

// Writes what arrives for the log into it: each line begins with its stamp, however the line
// arrives in pieces; a full disk loses the file's lines (never standard error's), costing one
// line on standard error until a write succeeds again; and past the bound, at the end of a line,
// the file becomes the old log and a new one begins. A log that cannot be opened again after its
// rotation says so in one line and takes no more lines. Used by one thread at a time.
class LogWriter {
 public:
  // Writes through `file`, whose open log is `size` bytes long; `path` names it in the lines on
  // standard error. `file` outlives the writer.
  LogWriter(LogFile& file, std::string path, std::uint64_t size, std::uint64_t bound = LOG_BOUND);

  // Whether the file takes lines: false once it could not be opened again after a rotation.
  bool IsOpen() const { return open_; }

  // Rotates the log when it is at or past its bound already, as a start finds it.
  void RotateIfFull();

  // Writes `size` bytes of standard error's stream, stamping each line that begins in them.
  void Write(const char* data, std::size_t size);

 private:
  void Rotate();

  LogFile& file_;
  const std::string path_;
  std::uint64_t size_;
  const std::uint64_t bound_;
  bool open_ = true;
  bool atLineStart_ = true;
  bool writeFailed_ = false;
};

// Where the end of the process meets the thread that copies lines into the log: the end lets
// the thread finish and waits, but not for ever, for a disk that does not answer. Any thread.
class LogEnd {
 public:
  // Called by the copying thread once the last line it copies is in the file.
  void Drained();

  // Runs `letGo` (which gives the process its standard error back and tells the copying thread
  // to finish) the first time only, then waits until Drained or for at most `wait`. Later calls
  // return at once. `letGo` runs under the end's lock, so two ends never interleave.
  void Finish(const std::function<void()>& letGo, std::chrono::milliseconds wait = LOG_FLUSH_WAIT);

 private:
  std::mutex lock_;
  std::condition_variable drainedChanged_;
  bool drained_ = false;
  bool finished_ = false;
};

}  // namespace platform::core
