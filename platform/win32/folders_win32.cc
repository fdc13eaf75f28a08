// The launcher's folders on the Windows API: its own (GetModuleFileNameW), the user's known
// folders (SHGetKnownFolderPath) and the private folders it keeps its data in.

#include "platform/win32/windows_api.h"
// clang-format off
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
// clang-format on

#include <cstdio>
#include <string>

#include "platform/win32/user_identity.h"
#include "platform/win32/wide_text.h"

namespace platform {
namespace {

// The path of a known folder; empty when the system has none for this user.
std::string KnownFolder(REFKNOWNFOLDERID folder, DWORD flags) {
  wchar_t* path = nullptr;
  const HRESULT result = SHGetKnownFolderPath(folder, flags, nullptr, &path);
  std::string found = SUCCEEDED(result) && path != nullptr ? win32::Narrow(std::wstring(path)) : "";
  CoTaskMemFree(path);
  return found;
}

bool IsSeparator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

// Where the folders of a path begin: after "C:\", "\\server\share\" or "\\?\C:\" and the like,
// whose parts are no folders to make.
std::size_t FirstFolderStart(const std::wstring& path) {
  std::size_t start = 0;
  if (path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0) {
    start = 4;
    if (path.compare(start, 4, L"UNC\\") == 0) {
      start += 4;
      // Server and share.
      for (int parts = 0; parts < 2 && start < path.size(); ++parts) {
        while (start < path.size() && !IsSeparator(path[start])) ++start;
        if (start < path.size()) ++start;
      }
      return start;
    }
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    start = 2;
    for (int parts = 0; parts < 2 && start < path.size(); ++parts) {
      while (start < path.size() && !IsSeparator(path[start])) ++start;
      if (start < path.size()) ++start;
    }
    return start;
  }
  if (path.size() >= start + 2 && path[start + 1] == L':') start += 2;
  while (start < path.size() && IsSeparator(path[start])) ++start;
  return start;
}

// The user can make files in the folder: a file made there and gone again with its handle.
bool CanMakeFilesIn(const std::wstring& folder) {
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return false;
  }
  const std::wstring probe = folder + L"\\.velk-write-probe-" +
                             std::to_wstring(GetCurrentProcessId()) + L"-" +
                             std::to_wstring(GetTickCount64());
  const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

}  // namespace

std::string GetExecutableDirectory() {
  // A path longer than MAX_PATH is cut to the buffer's size; the buffer grows until it is not.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
  const std::size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return win32::Narrow(path);
  return win32::Narrow(path.substr(0, separator));
}

std::string GetDocumentsFolder() {
  const std::string folder = KnownFolder(FOLDERID_Documents, KF_FLAG_CREATE);
  if (folder.empty()) std::fprintf(stderr, "velk-launcher: cannot find the Documents folder\n");
  return folder;
}

std::string GetUserCacheFolder() {
  // The user's local application data: kept on this machine, never roamed to another. Nothing is
  // made here; the caller makes its own folders below it.
  return KnownFolder(FOLDERID_LocalAppData, KF_FLAG_DONT_VERIFY);
}

bool CreatePrivateFolder(const std::string& path) {
  std::wstring wide;
  if (path.empty() || !win32::Widen(path, wide)) return false;
  while (wide.size() > 1 && IsSeparator(wide.back())) wide.pop_back();
  // A folder inherits its parent's access list. Below the user's profile that list is the
  // user's, the system's and the administrators' alone, but a portable launcher's folder (on a
  // shared drive, say) may let every user of the machine read what is made there: the engine's
  // cookies and cache among it. So each folder made here gets a protected list of its own,
  // which its files and folders inherit: full control for the user and for the system, which
  // reads every file anyway (backups, the search index), and nothing for anyone else.
  const std::wstring user = win32::CurrentUserSidText();
  if (user.empty()) return false;
  const win32::SecurityDescriptor descriptor(L"D:P(A;OICI;FA;;;" + user + L")(A;OICI;FA;;;SY)");
  if (descriptor.Get() == nullptr) return false;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.Get(), FALSE};
  for (std::size_t end = FirstFolderStart(wide); end <= wide.size(); ++end) {
    if (end < wide.size() && !IsSeparator(wide[end])) continue;
    const std::wstring part = wide.substr(0, end);
    if (!part.empty() && !IsSeparator(part.back()) &&
        !CreateDirectoryW(part.c_str(), &attributes) && GetLastError() != ERROR_ALREADY_EXISTS) {
      // A folder that cannot be made is not reported here: the caller knows what to fall back on.
      return false;
    }
  }
  return CanMakeFilesIn(wide);
}

}  // namespace platform
