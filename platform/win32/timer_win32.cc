// Timers on the Windows API: each one a native timer of the window's own native window, whose
// WM_TIMER the backend's window procedure hands to the launcher's procedure. Windows ends them
// with the native window.

#include "platform/win32/native_window.h"
#include "platform/win32/windows_api.h"

namespace platform {

bool SetTimer(Window window, std::uintptr_t id, unsigned milliseconds) {
  HWND hwnd = win32::NativeWindow(window);
  if (hwnd == nullptr) return false;
  // Setting a running timer again restarts it with the new period.
  return ::SetTimer(hwnd, static_cast<UINT_PTR>(id), milliseconds, nullptr) != 0;
}

void KillTimer(Window window, std::uintptr_t id) {
  if (HWND hwnd = win32::NativeWindow(window)) ::KillTimer(hwnd, static_cast<UINT_PTR>(id));
}

}  // namespace platform
