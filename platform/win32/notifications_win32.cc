// Desktop notices on the Windows API: a balloon of the launcher's icon in the taskbar's
// notification area (Shell_NotifyIconW with NIF_INFO), which every Windows since XP shows and
// Windows 10 and later turn into a toast of their own. A toast of the launcher's own would need an
// AppUserModelID and a Start menu shortcut. A balloon has no buttons: a click on it, or on the
// icon while the notice stands, does what the notice's "open folder" action does. Folders open in
// Explorer through the shell, never through a command line.

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>

#include "base/utf_conversion.h"
#include "platform/desktop_notification.h"
#include "platform/platform.h"
#include "platform/win32/native_window.h"
#include "platform/win32/windows_api.h"
// clang-format off
#include <shellapi.h>
// clang-format on

namespace platform {
namespace {

constexpr wchar_t NOTICE_CLASS[] = L"VelkDesktopNotice";
// The notification area's messages to the notice window, and the icon's one identifier.
constexpr UINT NOTICE_CALLBACK = WM_APP + 1;
constexpr UINT NOTICE_ICON_ID = 1;

// The window the notification area talks to, the folder that the standing notice offers and
// whether the icon is in the notification area. Main thread only.
HWND g_noticeWindow = nullptr;
std::string g_folder;
bool g_iconShown = false;

std::wstring Wide(const std::string& text) {
  std::u16string units;
  Utf8ToUtf16(text, units);
  return std::wstring(units.begin(), units.end());
}

// Copies text into a fixed field of the notice, cut to fit with its terminator.
template <std::size_t N>
void CopyField(wchar_t (&field)[N], const std::wstring& text) {
  const std::size_t length = std::min(text.size(), N - 1);
  std::wmemcpy(field, text.data(), length);
  field[length] = L'\0';
}

NOTIFYICONDATAW IconData() {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = g_noticeWindow;
  data.uID = NOTICE_ICON_ID;
  return data;
}

void RemoveIcon() {
  if (!g_iconShown) return;
  NOTIFYICONDATAW data = IconData();
  ::Shell_NotifyIconW(NIM_DELETE, &data);
  g_iconShown = false;
  g_folder.clear();
}

LRESULT CALLBACK NoticeWindowProc(HWND window, UINT message, ::WPARAM wParam, ::LPARAM lParam) {
  if (message == NOTICE_CALLBACK) {
    // NOTIFYICON_VERSION_4: the event in the low word of lParam.
    switch (LOWORD(lParam)) {
      case NIN_BALLOONUSERCLICK:
      case NIN_SELECT:
      case NIN_KEYSELECT:
      case WM_LBUTTONUP: {
        const std::string folder = g_folder;
        RemoveIcon();
        if (!folder.empty()) OpenFolder(folder);
        return 0;
      }
      case NIN_BALLOONTIMEOUT:
        RemoveIcon();
        return 0;
      default:
        return 0;
    }
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

// The window that receives the notification area's messages: message-only, of a class of this
// file's own, made once.
HWND NoticeWindow() {
  if (g_noticeWindow != nullptr) return g_noticeWindow;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = NoticeWindowProc;
  windowClass.hInstance = win32::ModuleInstance();
  windowClass.lpszClassName = NOTICE_CLASS;
  ::RegisterClassExW(&windowClass);
  g_noticeWindow = ::CreateWindowExW(0, NOTICE_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     win32::ModuleInstance(), nullptr);
  return g_noticeWindow;
}

HICON NoticeIcon(Window replyWindow) {
  HWND reply = win32::NativeWindow(replyWindow);
  HICON icon = nullptr;
  if (reply != nullptr) {
    icon = reinterpret_cast<HICON>(::GetClassLongPtrW(reply, GCLP_HICONSM));
    if (icon == nullptr) icon = reinterpret_cast<HICON>(::GetClassLongPtrW(reply, GCLP_HICON));
  }
  return icon != nullptr ? icon : ::LoadIconW(nullptr, IDI_APPLICATION);
}

bool ShowBalloon(const DesktopNotification& notification, Window replyWindow) {
  if (NoticeWindow() == nullptr) return false;
  NOTIFYICONDATAW data = IconData();
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO;
  data.uCallbackMessage = NOTICE_CALLBACK;
  data.hIcon = NoticeIcon(replyWindow);
  CopyField(data.szTip, Wide(notification.applicationName));
  CopyField(data.szInfoTitle, Wide(notification.title));
  std::wstring body = Wide(notification.body);
  // The balloon has no button, so it says what a click on it does.
  if (!notification.folder.empty() && !notification.openFolderLabel.empty()) {
    body += L"\n" + Wide(notification.openFolderLabel);
  }
  CopyField(data.szInfo, body);
  data.dwInfoFlags = notification.folder.empty() ? NIIF_WARNING : NIIF_INFO;
  // A notice that stands is replaced by the new one.
  bool shown = g_iconShown && ::Shell_NotifyIconW(NIM_MODIFY, &data);
  if (!shown) {
    g_iconShown = false;
    shown = ::Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    if (!shown) return false;
    g_iconShown = true;
    NOTIFYICONDATAW version = IconData();
    version.uVersion = NOTIFYICON_VERSION_4;
    ::Shell_NotifyIconW(NIM_SETVERSION, &version);
  }
  g_folder = notification.folder;
  return true;
}

}  // namespace

void ShowDesktopNotification(const DesktopNotification& notification, Window replyWindow,
                             std::uint16_t undeliveredCommand, LPARAM tag) {
  if (ShowBalloon(notification, replyWindow)) return;
  std::fprintf(stderr,
               "velk-launcher: the taskbar's notification area took no notice; the launcher "
               "shows the notice itself (error %#lx)\n",
               ::GetLastError());
  PostMessage(replyWindow, WM_COMMAND, MakeCommandParam(undeliveredCommand, 0), tag);
}

bool OpenFolder(const std::string& folder) {
  const std::wstring path = Wide(folder);
  // Only a folder is handed to the shell: "open" on a file would start it.
  const DWORD attributes =
      path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    std::fprintf(stderr, "velk-launcher: cannot open the folder %s: it is not a folder\n",
                 folder.c_str());
    return false;
  }
  const auto result = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32) {
    std::fprintf(stderr, "velk-launcher: cannot open the folder %s (shell error %lld)\n",
                 folder.c_str(), static_cast<long long>(result));
    return false;
  }
  return true;
}

}  // namespace platform
