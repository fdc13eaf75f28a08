// The window a later start of the same identity brings to the front, through the backend's
// native windows.

#include "platform/win32/native_window.h"
#include "platform/win32/single_instance.h"

namespace platform {
namespace {

Window g_instanceWindow = NO_WINDOW;

// Shows and restores the window, raises it above the others and gives it the keyboard focus. The
// later start allowed this process to take the foreground, so SetForegroundWindow is not held
// back as a window stealing the player's focus.
void BringToFront() {
  if (g_instanceWindow == NO_WINDOW || !IsWindow(g_instanceWindow)) return;
  ShowWindow(g_instanceWindow, ShowCommand::ShowNormal);
  const HWND hwnd = win32::NativeWindow(g_instanceWindow);
  if (hwnd == nullptr) return;
  SetForegroundWindow(hwnd);
  BringWindowToTop(hwnd);
  SetFocus(hwnd);
}

}  // namespace

void SetInstanceWindow(Window window) {
  g_instanceWindow = window;
  win32::SetComeForwardHandler(BringToFront);
}

}  // namespace platform
