// The diagnostic log on Windows: standard error (the Windows handle and the C runtime's
// descriptor 2 alike) becomes a pipe, read by a thread that writes what arrives to the log file
// and to the standard error the launcher was given, when it was given one: a GUI program started
// from the desktop has none, and the file is then the only place its lines go.

#include "platform/win32/windows_api.h"
// clang-format off
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
// clang-format on

#include <fcntl.h>
#include <io.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/diagnostic_log.h"
#include "platform/win32/diagnostic_log_capture.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// Past this size the log becomes the old one: at most two files of about this size are kept.
constexpr ULONGLONG LOG_BOUND = 1ull << 20;
constexpr const wchar_t* LOG_NAME = L"launcher.log";
constexpr const wchar_t* OLD_LOG_NAME = L"launcher.log.1";
constexpr const wchar_t* LOG_FOLDER_NAME = L"velk-launcher";
// How long the end of the process waits for the last lines to reach the file.
constexpr std::chrono::seconds FLUSH_WAIT{2};

struct LogState {
  // Held open, without sharing its deletion, so the folder cannot be renamed or replaced (by a
  // junction, say) while the launcher writes into it.
  HANDLE folder = INVALID_HANDLE_VALUE;
  HANDLE log = INVALID_HANDLE_VALUE;
  // The standard error the launcher was given; null when it had none.
  HANDLE original = nullptr;
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ULONGLONG size = 0;
  bool atLineStart = true;
  bool writeFailed = false;
  std::wstring folderPath;
  std::wstring logPath;
  std::mutex lock;
  std::condition_variable drainedChanged;
  bool drained = false;
  bool flushed = false;
};

// Never freed: the thread reads it until the process ends.
LogState* g_log = nullptr;

bool IsUsable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE handle, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD written = 0;
    const DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
    if (!WriteFile(handle, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

// A line for the original standard error only, when there is one.
void TellOriginal(const LogState& state, const std::string& line) {
  if (IsUsable(state.original)) WriteAll(state.original, line.data(), line.size());
}

std::string ErrorText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string described = length > 0 ? win32::Narrow(text, length) : std::string();
  if (text != nullptr) LocalFree(text);
  while (!described.empty() && (described.back() == '\n' || described.back() == '\r' ||
                                described.back() == ' ' || described.back() == '.')) {
    described.pop_back();
  }
  return described + " (error " + std::to_string(error) + ")";
}

// A reparse point (a symbolic link, a junction, a mount point), a folder or a device.
bool IsLinkOrNotFile(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes &
          (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0;
}

// Opens the log for appending, as a regular disk file only: a reparse point in its place (a
// symbolic link, a junction, a mount point) is opened as itself and refused, never followed, and
// so is a folder or a device. Deleting is shared so that rotation can rename the open file, and
// writing so that a launcher of another deployment of the same user keeps the same log.
HANDLE OpenLog(const std::wstring& path, ULONGLONG& size, DWORD& error) {
  // The handle's own attributes below are what Windows goes by. Wine reports a link by its name
  // only, so the name is asked first as well.
  if (IsLinkOrNotFile(GetFileAttributesW(path.c_str()))) {
    error = ERROR_INVALID_NAME;
    return INVALID_HANDLE_VALUE;
  }
  const HANDLE log =
      CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (log == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return INVALID_HANDLE_VALUE;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  LARGE_INTEGER length{};
  if (GetFileType(log) != FILE_TYPE_DISK || !GetFileInformationByHandle(log, &information) ||
      IsLinkOrNotFile(information.dwFileAttributes) || !GetFileSizeEx(log, &length)) {
    CloseHandle(log);
    error = ERROR_INVALID_NAME;
    return INVALID_HANDLE_VALUE;
  }
  size = static_cast<ULONGLONG>(length.QuadPart);
  return log;
}

// True when the file the name leads to now is the one `open` refers to.
bool NamesOpenFile(const std::wstring& path, HANDLE open) {
  const HANDLE named = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  const bool same = GetFileInformationByHandle(open, &a) && GetFileInformationByHandle(named, &b) &&
                    a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                    a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  CloseHandle(named);
  return same;
}

// The log passed its bound: it becomes the old log, replacing the one before, and a new one
// begins. Another launcher of the same user may have rotated it already; then only the new file
// is opened, so one rotation never throws away the other's log.
void Rotate(LogState& state) {
  if (NamesOpenFile(state.logPath, state.log)) {
    MoveFileExW(state.logPath.c_str(), (state.folderPath + L"\\" + OLD_LOG_NAME).c_str(),
                MOVEFILE_REPLACE_EXISTING);
  }
  CloseHandle(state.log);
  DWORD error = 0;
  state.log = OpenLog(state.logPath, state.size, error);
  if (state.log == INVALID_HANDLE_VALUE) {
    TellOriginal(state, "velk-launcher: cannot open the log file " + win32::Narrow(state.logPath) +
                            ": " + ErrorText(error) + "; its lines go to standard error only\n");
  }
}

// The UTC time that begins each line in the file, for support to match lines with a report.
std::string LineStamp() {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  char stamp[32];
  const int length =
      std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02uT%02u:%02u:%02uZ ", now.wYear, now.wMonth,
                    now.wDay, now.wHour, now.wMinute, now.wSecond);
  return std::string(stamp, length > 0 ? static_cast<std::size_t>(length) : 0);
}

void WriteToLog(LogState& state, const char* data, std::size_t size) {
  while (size > 0 && state.log != INVALID_HANDLE_VALUE) {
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
      TellOriginal(state, "velk-launcher: cannot write the log file " +
                              win32::Narrow(state.logPath) + ": " + ErrorText(GetLastError()) +
                              "\n");
    }
    state.size += piece.size();
    state.atLineStart = newline != nullptr;
    if (state.atLineStart && state.size >= LOG_BOUND) Rotate(state);
    data += length;
    size -= length;
  }
}

// Copies what arrives until every write end of the pipe is closed: at the end of the process,
// FlushDiagnosticLog closes the launcher's own.
void CopyLines(LogState& state) {
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(state.readEnd, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
    TellOriginal(state, std::string(buffer, got));
    WriteToLog(state, buffer, got);
  }
  std::lock_guard<std::mutex> guard(state.lock);
  state.drained = true;
  state.drainedChanged.notify_all();
}

// Points the C runtime's descriptor 2 at a handle of its own, a duplicate of `handle`, which is
// not inherited: only StartProgram decides what a started program gets.
bool PointDescriptorTwoAt(HANDLE handle) {
  HANDLE duplicate = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &duplicate, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    return false;
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(duplicate), _O_WRONLY);
  if (descriptor < 0) {
    CloseHandle(duplicate);
    return false;
  }
  const bool pointed = descriptor == 2 || _dup2(descriptor, 2) == 0;
  if (descriptor != 2) _close(descriptor);
  const auto now = reinterpret_cast<HANDLE>(_get_osfhandle(2));
  if (IsUsable(now)) SetHandleInformation(now, HANDLE_FLAG_INHERIT, 0);
  return pointed;
}

void FlushAtExit() {
  win32::FlushDiagnosticLog();
}

// One line on standard error for a log that cannot be kept; nothing else changes.
bool Refuse(const std::wstring& path, const std::string& reason) {
  std::fprintf(stderr, "velk-launcher: no log file at %s: %s\n",
               path.empty() ? "(no local application data folder)" : win32::Narrow(path).c_str(),
               reason.c_str());
  return false;
}

// The user's local application data; empty when the system names none.
std::wstring LocalApplicationData() {
  wchar_t* path = nullptr;
  std::wstring found;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &path)) &&
      path != nullptr) {
    found = path;
  }
  CoTaskMemFree(path);
  return found;
}

// Opens the log's folder, made when missing, as a real folder: never a reparse point.
HANDLE OpenFolder(const std::wstring& path, std::string& reason) {
  // As for the file: Wine tells a link by its name only.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    reason = "its folder is a link or not a folder";
    return INVALID_HANDLE_VALUE;
  }
  if (!CreatePrivateFolder(win32::Narrow(path))) {
    reason = "its folder cannot be made or written";
    return INVALID_HANDLE_VALUE;
  }
  const HANDLE folder = CreateFileW(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) {
    reason = ErrorText(GetLastError());
    return INVALID_HANDLE_VALUE;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(folder, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    CloseHandle(folder);
    reason = "its folder is a link or not a folder";
    return INVALID_HANDLE_VALUE;
  }
  return folder;
}

}  // namespace

bool StartDiagnosticLog() {
  if (g_log != nullptr) return true;
  const std::wstring base = LocalApplicationData();
  if (base.empty()) return Refuse({}, "the system names no such folder");
  auto state = std::make_unique<LogState>();
  // A log that is not kept leaves no handle of its own open.
  struct Closer {
    LogState* state;
    ~Closer() {
      if (state == nullptr) return;
      for (HANDLE handle :
           {state->folder, state->log, state->original, state->readEnd, state->writeEnd}) {
        if (IsUsable(handle)) CloseHandle(handle);
      }
    }
  } closer{state.get()};
  state->folderPath = base + L"\\" + LOG_FOLDER_NAME;
  state->logPath = state->folderPath + L"\\" + LOG_NAME;
  std::string reason;
  state->folder = OpenFolder(state->folderPath, reason);
  if (state->folder == INVALID_HANDLE_VALUE) return Refuse(state->logPath, reason);
  DWORD error = 0;
  state->log = OpenLog(state->logPath, state->size, error);
  if (state->log == INVALID_HANDLE_VALUE) {
    return Refuse(state->logPath, error == ERROR_INVALID_NAME
                                      ? "a link, a folder or a device is in the log's place"
                                      : ErrorText(error));
  }
  // A handle of the log's own for the original standard error: the C runtime closes the one
  // behind descriptor 2 when that is pointed at the pipe, and it is often the very same handle.
  const HANDLE original = GetStdHandle(STD_ERROR_HANDLE);
  if (IsUsable(original) && !DuplicateHandle(GetCurrentProcess(), original, GetCurrentProcess(),
                                             &state->original, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    state->original = nullptr;
  }
  // A log that cannot be opened again after its rotation has said so in one line.
  if (state->size >= LOG_BOUND) Rotate(*state);
  if (state->log == INVALID_HANDLE_VALUE) return false;
  // Neither end is inherited: a started program that held the write end would keep the thread
  // below reading after the launcher ended, and StartProgram gives programs the original.
  if (!CreatePipe(&state->readEnd, &state->writeEnd, nullptr, 0)) {
    return Refuse(state->logPath, ErrorText(GetLastError()));
  }
  // Whatever was buffered for the old standard error goes there first.
  std::fflush(stderr);
  if (!SetStdHandle(STD_ERROR_HANDLE, state->writeEnd)) {
    return Refuse(state->logPath, ErrorText(GetLastError()));
  }
  if (!PointDescriptorTwoAt(state->writeEnd)) {
    SetStdHandle(STD_ERROR_HANDLE, original);
    return Refuse(state->logPath, "the C runtime's standard error cannot be redirected");
  }
  // Each line reaches the pipe when it is written, as on a terminal, not when a buffer fills.
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  closer.state = nullptr;
  g_log = state.release();
  std::thread(CopyLines, std::ref(*g_log)).detach();
  std::atexit(FlushAtExit);
  return true;
}

namespace win32 {

HANDLE OriginalStandardError() {
  if (g_log != nullptr) return g_log->original;
  const HANDLE current = GetStdHandle(STD_ERROR_HANDLE);
  return IsUsable(current) ? current : nullptr;
}

void FlushDiagnosticLog() {
  if (g_log == nullptr) return;
  std::unique_lock<std::mutex> guard(g_log->lock);
  if (g_log->flushed) return;
  g_log->flushed = true;
  std::fflush(stderr);
  // Lines written from here on go straight to the original standard error, or nowhere when
  // there was none; the launcher's write ends of the pipe close, so the thread reads to the end.
  SetStdHandle(STD_ERROR_HANDLE, g_log->original);
  if (IsUsable(g_log->original)) {
    PointDescriptorTwoAt(g_log->original);
  } else {
    const HANDLE nothing = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (nothing != INVALID_HANDLE_VALUE) {
      PointDescriptorTwoAt(nothing);
      CloseHandle(nothing);
    }
  }
  CloseHandle(g_log->writeEnd);
  g_log->writeEnd = nullptr;
  g_log->drainedChanged.wait_for(guard, FLUSH_WAIT, [] { return g_log->drained; });
}

}  // namespace win32

}  // namespace platform
