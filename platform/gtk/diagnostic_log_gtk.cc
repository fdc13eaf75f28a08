// The diagnostic log on Linux: descriptor 2 becomes a pipe, read by a thread that writes what
// arrives both to the standard error the launcher was given and to the log file. So every line
// reaches the file without a change where it is written, the engine's and the libraries' lines
// included.

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/diagnostic_log.h"
#include "platform/gtk/diagnostic_log_capture.h"

namespace platform {

namespace {

// Past this size the log becomes the old one: at most two files of about this size are kept.
constexpr off_t LOG_BOUND = off_t{1} << 20;
constexpr const char* LOG_NAME = "launcher.log";
constexpr const char* OLD_LOG_NAME = "launcher.log.1";
constexpr const char* LOG_FOLDER_NAME = "velk-launcher";
// How long the end of the process waits for the last lines to reach the file.
constexpr std::chrono::seconds FLUSH_WAIT{2};

struct LogState {
  int folder = -1;
  int log = -1;
  int original = -1;
  int readEnd = -1;
  int stopRead = -1;
  int stopWrite = -1;
  off_t size = 0;
  bool atLineStart = true;
  bool writeFailed = false;
  std::string path;
  std::mutex lock;
  std::condition_variable drainedChanged;
  bool drained = false;
  bool flushed = false;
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
int OpenLog(int folder, off_t& size) {
  const int log =
      openat(folder, LOG_NAME,
             O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (log < 0) return -1;
  struct stat status {};
  if (fstat(log, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(log);
    errno = EINVAL;
    return -1;
  }
  fcntl(log, F_SETFL, O_WRONLY | O_APPEND);
  size = status.st_size;
  return log;
}

// The log passed its bound: it becomes the old log, replacing the one before, and a new one
// begins. Another launcher of the same user (another deployment) may have rotated it already;
// then only the new file is opened, so one rotation never throws away the other's log.
void Rotate(LogState& state) {
  struct stat open {};
  struct stat named {};
  if (fstat(state.log, &open) == 0 &&
      fstatat(state.folder, LOG_NAME, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      open.st_dev == named.st_dev && open.st_ino == named.st_ino) {
    renameat(state.folder, LOG_NAME, state.folder, OLD_LOG_NAME);
  }
  close(state.log);
  state.log = OpenLog(state.folder, state.size);
  if (state.log < 0) {
    const std::string line = "velk-launcher: cannot open the log file " + state.path + ": " +
                             std::strerror(errno) + "; its lines go to standard error only\n";
    WriteAll(state.original, line.data(), line.size());
  }
}

// The UTC time that begins each line in the file, for support to match lines with a report.
std::string LineStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char stamp[32];
  const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ ", &parts);
  return std::string(stamp, length);
}

void WriteToLog(LogState& state, const char* data, std::size_t size) {
  while (size > 0 && state.log >= 0) {
    const char* newline = static_cast<const char*>(std::memchr(data, '\n', size));
    const std::size_t length = newline != nullptr ? newline - data + 1 : size;
    std::string piece = state.atLineStart ? LineStamp() : std::string();
    piece.append(data, length);
    // A full disk loses the file's lines, never standard error's: one line says so, and the
    // log takes lines again once a write succeeds.
    if (WriteAll(state.log, piece.data(), piece.size())) {
      state.writeFailed = false;
    } else if (!state.writeFailed) {
      state.writeFailed = true;
      const std::string line = "velk-launcher: cannot write the log file " + state.path + ": " +
                               std::strerror(errno) + "\n";
      WriteAll(state.original, line.data(), line.size());
    }
    state.size += static_cast<off_t>(piece.size());
    state.atLineStart = newline != nullptr;
    if (state.atLineStart && state.size >= LOG_BOUND) Rotate(state);
    data += length;
    size -= length;
  }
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
      WriteAll(state.original, buffer, static_cast<std::size_t>(got));
      WriteToLog(state, buffer, static_cast<std::size_t>(got));
      if (!ending) break;
    }
    if (ending) break;
  }
  std::lock_guard<std::mutex> guard(state.lock);
  state.drained = true;
  state.drainedChanged.notify_all();
}

void FlushAtExit() {
  gtk::FlushDiagnosticLog();
}

// One line on standard error for a log that cannot be kept; nothing else changes.
bool Refuse(const std::string& path, int error) {
  std::fprintf(stderr, "velk-launcher: no log file at %s: %s\n",
               path.empty() ? "(no home folder)" : path.c_str(), std::strerror(error));
  return false;
}

}  // namespace

bool StartDiagnosticLog() {
  if (g_log != nullptr) return true;
  const std::string stateFolder = StateFolder();
  if (stateFolder.empty()) return Refuse({}, ENOENT);
  const std::string folderPath = stateFolder + "/" + LOG_FOLDER_NAME;
  const std::string logPath = folderPath + "/" + LOG_NAME;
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
  state->folder = folder;
  state->path = logPath;
  state->log = OpenLog(folder, state->size);
  if (state->log < 0) {
    const int error = errno;
    close(folder);
    return Refuse(logPath, error);
  }
  state->original = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (state->original < 0) return Refuse(logPath, errno);
  // A log that cannot be opened again after its rotation has said so in one line.
  if (state->size >= LOG_BOUND) Rotate(*state);
  if (state->log < 0) return false;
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
  return g_log != nullptr ? g_log->original : STDERR_FILENO;
}

void FlushDiagnosticLog() {
  if (g_log == nullptr) return;
  std::unique_lock<std::mutex> guard(g_log->lock);
  if (g_log->flushed) return;
  g_log->flushed = true;
  // Lines written from here on go straight to the original standard error.
  dup2(g_log->original, STDERR_FILENO);
  const char stop = 0;
  WriteAll(g_log->stopWrite, &stop, 1);
  g_log->drainedChanged.wait_for(guard, FLUSH_WAIT, [] { return g_log->drained; });
}

}  // namespace gtk

}  // namespace platform
