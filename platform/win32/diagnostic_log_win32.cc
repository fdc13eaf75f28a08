// The diagnostic log on Windows: standard error (the Windows handle and the C runtime's
// descriptor 2 alike) becomes a pipe, read by a thread that writes what arrives to the log file
// and to the standard error the launcher was given, when it was given one: a GUI program started
// from the desktop has none, and the file is then the only place its lines go. What each line
// becomes in the file, and the rotation, are the backends' shared core
// (platform/core/log_writer.h); this file keeps the handles and the clock.

#include "platform/win32/windows_api.h"
// clang-format off
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
// clang-format on

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/core/log_writer.h"
#include "platform/diagnostic_log.h"
#include "platform/win32/api_results.h"
#include "platform/win32/diagnostic_log_capture.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// The log's names, ASCII, as the Windows API takes them.
std::wstring WideName(const char* name) {
  return std::wstring(name, name + std::strlen(name));
}

// The log's system part on Windows: handles, and the paths the rotation goes by.
class WindowsLogFile final : public core::LogFile {
 public:
  HANDLE log = INVALID_HANDLE_VALUE;
  // The standard error the launcher was given; null when it had none.
  HANDLE original = nullptr;
  std::wstring folderPath;
  std::wstring logPath;

  bool Append(const char* data, std::size_t size, std::string& reason) override;
  bool NameLeadsToOpenFile() override;
  void RenameToOld() override;
  bool Reopen(std::uint64_t& size, std::string& reason) override;
  void TellStandardError(const std::string& line) override;
  core::UtcTime Now() override;
};

struct LogState {
  // Held open, without sharing its deletion, so the folder cannot be renamed or replaced (by a
  // junction, say) while the launcher writes into it.
  HANDLE folder = INVALID_HANDLE_VALUE;
  WindowsLogFile file;
  // Made once the log is open and the original standard error is kept.
  std::optional<core::LogWriter> writer;
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  core::LogEnd end;
};

// Never freed: the thread reads it until the process ends.
LogState* g_log = nullptr;

using win32::DescribeError;
using win32::IsUsableHandle;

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
HANDLE OpenLog(const std::wstring& path, std::uint64_t& size, DWORD& error) {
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
  size = static_cast<std::uint64_t>(length.QuadPart);
  return log;
}

bool WindowsLogFile::Append(const char* data, std::size_t size, std::string& reason) {
  if (WriteAll(log, data, size)) return true;
  reason = DescribeError(GetLastError());
  return false;
}

bool WindowsLogFile::NameLeadsToOpenFile() {
  const HANDLE named = CreateFileW(logPath.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  const bool same = GetFileInformationByHandle(log, &a) && GetFileInformationByHandle(named, &b) &&
                    a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                    a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  CloseHandle(named);
  return same;
}

void WindowsLogFile::RenameToOld() {
  MoveFileExW(logPath.c_str(), (folderPath + L"\\" + WideName(core::OLD_LOG_NAME)).c_str(),
              MOVEFILE_REPLACE_EXISTING);
}

bool WindowsLogFile::Reopen(std::uint64_t& size, std::string& reason) {
  CloseHandle(log);
  DWORD error = 0;
  log = OpenLog(logPath, size, error);
  if (log != INVALID_HANDLE_VALUE) return true;
  reason = DescribeError(error);
  return false;
}

// A line for the original standard error only, when there is one.
void WindowsLogFile::TellStandardError(const std::string& line) {
  if (IsUsableHandle(original)) WriteAll(original, line.data(), line.size());
}

core::UtcTime WindowsLogFile::Now() {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

// Copies what arrives until every write end of the pipe is closed: at the end of the process,
// FlushDiagnosticLog closes the launcher's own.
void CopyLines(LogState& state) {
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(state.readEnd, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
    if (IsUsableHandle(state.file.original)) WriteAll(state.file.original, buffer, got);
    state.writer->Write(buffer, got);
  }
  state.end.Drained();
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
  if (IsUsableHandle(now)) SetHandleInformation(now, HANDLE_FLAG_INHERIT, 0);
  return pointed;
}

void FlushAtExit() {
  win32::FlushDiagnosticLog();
}

// One line on standard error for a log that cannot be kept; nothing else changes.
bool Refuse(const std::wstring& path, const std::string& reason) {
  std::fputs(core::LogRefusalLine(
                 path.empty() ? "(no local application data folder)" : win32::Narrow(path), reason)
                 .c_str(),
             stderr);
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
    reason = DescribeError(GetLastError());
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
  WindowsLogFile& file = state->file;
  // A log that is not kept leaves no handle of its own open.
  struct Closer {
    LogState* state;
    ~Closer() {
      if (state == nullptr) return;
      for (HANDLE handle : {state->folder, state->file.log, state->file.original, state->readEnd,
                            state->writeEnd}) {
        if (IsUsableHandle(handle)) CloseHandle(handle);
      }
    }
  } closer{state.get()};
  file.folderPath = base + L"\\" + WideName(core::LOG_FOLDER_NAME);
  file.logPath = file.folderPath + L"\\" + WideName(core::LOG_NAME);
  std::string reason;
  state->folder = OpenFolder(file.folderPath, reason);
  if (state->folder == INVALID_HANDLE_VALUE) return Refuse(file.logPath, reason);
  DWORD error = 0;
  std::uint64_t size = 0;
  file.log = OpenLog(file.logPath, size, error);
  if (file.log == INVALID_HANDLE_VALUE) {
    return Refuse(file.logPath, error == ERROR_INVALID_NAME
                                    ? "a link, a folder or a device is in the log's place"
                                    : DescribeError(error));
  }
  // A handle of the log's own for the original standard error: the C runtime closes the one
  // behind descriptor 2 when that is pointed at the pipe, and it is often the very same handle.
  const HANDLE original = GetStdHandle(STD_ERROR_HANDLE);
  if (IsUsableHandle(original) &&
      !DuplicateHandle(GetCurrentProcess(), original, GetCurrentProcess(), &file.original, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    file.original = nullptr;
  }
  state->writer.emplace(file, win32::Narrow(file.logPath), size);
  // A log that cannot be opened again after its rotation has said so in one line.
  state->writer->RotateIfFull();
  if (!state->writer->IsOpen()) return false;
  // Neither end is inherited: a started program that held the write end would keep the thread
  // below reading after the launcher ended, and StartProgram gives programs the original.
  if (!CreatePipe(&state->readEnd, &state->writeEnd, nullptr, 0)) {
    return Refuse(file.logPath, DescribeError(GetLastError()));
  }
  // Whatever was buffered for the old standard error goes there first.
  std::fflush(stderr);
  if (!SetStdHandle(STD_ERROR_HANDLE, state->writeEnd)) {
    return Refuse(file.logPath, DescribeError(GetLastError()));
  }
  if (!PointDescriptorTwoAt(state->writeEnd)) {
    SetStdHandle(STD_ERROR_HANDLE, original);
    return Refuse(file.logPath, "the C runtime's standard error cannot be redirected");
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
  if (g_log != nullptr) return g_log->file.original;
  const HANDLE current = GetStdHandle(STD_ERROR_HANDLE);
  return IsUsableHandle(current) ? current : nullptr;
}

void FlushDiagnosticLog() {
  if (g_log == nullptr) return;
  g_log->end.Finish([] {
    std::fflush(stderr);
    // Lines written from here on go straight to the original standard error, or nowhere when
    // there was none; the launcher's write ends of the pipe close, so the thread reads to the
    // end.
    const HANDLE original = g_log->file.original;
    SetStdHandle(STD_ERROR_HANDLE, original);
    if (IsUsableHandle(original)) {
      PointDescriptorTwoAt(original);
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
  });
}

}  // namespace win32

}  // namespace platform
