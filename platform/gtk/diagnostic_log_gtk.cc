// The diagnostic log on Linux: descriptor 2 becomes a pipe, read by a thread that writes what
// arrives both to the standard error the launcher was given and to the log file. So every line
// reaches the file without a change where it is written, the engine's and the libraries' lines
// included. What each line becomes in the file, and the rotation, are the backends' shared core
// (platform/core/log_writer.h); this file keeps the descriptors and the clock.

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/core/log_writer.h"
#include "platform/diagnostic_log.h"
#include "platform/gtk/diagnostic_log_capture.h"

namespace platform {

namespace {

// The log's system part on Linux: descriptors, in a folder held open so the file is written
// nowhere else.
class PosixLogFile final : public core::LogFile {
 public:
  int folder = -1;
  int log = -1;
  // The standard error the launcher was given.
  int original = -1;

  bool Append(const char* data, std::size_t size, std::string& reason) override;
  bool NameLeadsToOpenFile() override;
  void RenameToOld() override;
  bool Reopen(std::uint64_t& size, std::string& reason) override;
  void TellStandardError(const std::string& line) override;
  core::UtcTime Now() override;
};

struct LogState {
  PosixLogFile file;
  // Made once the log is open and the original standard error is kept.
  std::optional<core::LogWriter> writer;
  int readEnd = -1;
  int stopRead = -1;
  int stopWrite = -1;
  core::LogEnd end;
};

// Never freed: the thread reads it until the process ends.
LogState* g_log = nullptr;

// Writes all of `size` bytes, or returns false with errno set.
bool WriteAll(int descriptor, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(descriptor, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// The XDG state folder: an absolute $XDG_STATE_HOME, otherwise ~/.local/state (the base
// directory rules ignore a relative value).
std::string StateFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return state;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    const passwd* entry = getpwuid(getuid());
    home = entry != nullptr ? entry->pw_dir : nullptr;
  }
  if (home == nullptr || home[0] != '/') return {};
  return std::string(home) + "/.local/state";
}

// Makes each missing folder of `path` (0700, as the base directory rules ask); returns false with
// errno set when one cannot be made.
bool MakeFolders(const std::string& path) {
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string part = path.substr(0, end);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (end == std::string::npos) return true;
  }
}

// Opens the log in `folder`, never through a symbolic link and only as a regular file (a FIFO
// there could otherwise hold the launcher up), made readable by the user alone.
int OpenLog(int folder, std::uint64_t& size) {
  const int log =
      openat(folder, core::LOG_NAME,
             O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (log < 0) return -1;
  struct stat status {};
  if (fstat(log, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(log);
    errno = EINVAL;
    return -1;
  }
  fcntl(log, F_SETFL, O_WRONLY | O_APPEND);
  size = static_cast<std::uint64_t>(status.st_size);
  return log;
}

bool PosixLogFile::Append(const char* data, std::size_t size, std::string& reason) {
  if (WriteAll(log, data, size)) return true;
  reason = std::strerror(errno);
  return false;
}

bool PosixLogFile::NameLeadsToOpenFile() {
  struct stat open {};
  struct stat named {};
  return fstat(log, &open) == 0 &&
         fstatat(folder, core::LOG_NAME, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

void PosixLogFile::RenameToOld() {
  renameat(folder, core::LOG_NAME, folder, core::OLD_LOG_NAME);
}

bool PosixLogFile::Reopen(std::uint64_t& size, std::string& reason) {
  close(log);
  log = OpenLog(folder, size);
  if (log >= 0) return true;
  reason = std::strerror(errno);
  return false;
}

void PosixLogFile::TellStandardError(const std::string& line) {
  WriteAll(original, line.data(), line.size());
}

core::UtcTime PosixLogFile::Now() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

// Copies what arrives until the end of the process asks for the rest: then what is already in
// the pipe is copied and the end is told. Programs the launcher started may still hold the pipe,
// so the end never waits for the pipe to close.
void CopyLines(LogState& state) {
  char buffer[4096];
  pollfd descriptors[2] = {{state.readEnd, POLLIN, 0}, {state.stopRead, POLLIN, 0}};
  for (;;) {
    if (poll(descriptors, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    const bool ending = descriptors[1].revents != 0;
    for (;;) {
      const ssize_t got = read(state.readEnd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      WriteAll(state.file.original, buffer, static_cast<std::size_t>(got));
      state.writer->Write(buffer, static_cast<std::size_t>(got));
      if (!ending) break;
    }
    if (ending) break;
  }
  state.end.Drained();
}

void FlushAtExit() {
  gtk::FlushDiagnosticLog();
}

// One line on standard error for a log that cannot be kept; nothing else changes.
bool Refuse(const std::string& path, int error) {
  std::fputs(
      core::LogRefusalLine(path.empty() ? "(no home folder)" : path, std::strerror(error)).c_str(),
      stderr);
  return false;
}

}  // namespace

bool StartDiagnosticLog() {
  if (g_log != nullptr) return true;
  const std::string stateFolder = StateFolder();
  if (stateFolder.empty()) return Refuse({}, ENOENT);
  const std::string folderPath = stateFolder + "/" + core::LOG_FOLDER_NAME;
  const std::string logPath = folderPath + "/" + core::LOG_NAME;
  if (!MakeFolders(folderPath)) return Refuse(logPath, errno);
  // The folder itself is never a link, and only the user's own: the file is written nowhere
  // else.
  const int folder = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return Refuse(logPath, errno);
  struct stat status {};
  if (fstat(folder, &status) != 0 || status.st_uid != geteuid()) {
    close(folder);
    return Refuse(logPath, EPERM);
  }
  auto state = std::make_unique<LogState>();
  PosixLogFile& file = state->file;
  file.folder = folder;
  std::uint64_t size = 0;
  file.log = OpenLog(folder, size);
  if (file.log < 0) {
    const int error = errno;
    close(folder);
    return Refuse(logPath, error);
  }
  file.original = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (file.original < 0) return Refuse(logPath, errno);
  state->writer.emplace(file, logPath, size);
  // A log that cannot be opened again after its rotation has said so in one line.
  state->writer->RotateIfFull();
  if (!state->writer->IsOpen()) return false;
  int lines[2];
  int stop[2];
  if (pipe2(lines, O_CLOEXEC) != 0) return Refuse(logPath, errno);
  if (pipe2(stop, O_CLOEXEC) != 0) {
    const int error = errno;
    close(lines[0]);
    close(lines[1]);
    return Refuse(logPath, error);
  }
  fcntl(lines[0], F_SETFL, O_NONBLOCK);
  state->readEnd = lines[0];
  state->stopRead = stop[0];
  state->stopWrite = stop[1];
  // Descriptor 2 is the pipe from here on; dup2 leaves it inherited, as standard error must be.
  if (dup2(lines[1], STDERR_FILENO) < 0) return Refuse(logPath, errno);
  close(lines[1]);
  g_log = state.release();
  std::thread(CopyLines, std::ref(*g_log)).detach();
  std::atexit(FlushAtExit);
  return true;
}

namespace gtk {

int OriginalStandardError() {
  return g_log != nullptr ? g_log->file.original : STDERR_FILENO;
}

void FlushDiagnosticLog() {
  if (g_log == nullptr) return;
  g_log->end.Finish([] {
    // Lines written from here on go straight to the original standard error.
    dup2(g_log->file.original, STDERR_FILENO);
    const char stop = 0;
    WriteAll(g_log->stopWrite, &stop, 1);
  });
}

}  // namespace gtk

}  // namespace platform
