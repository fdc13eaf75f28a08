// The contract tests' view of the Win32 backend under Wine on a private X server: the pixels the
// screen shows, native child windows (edit controls) and Windows' own keyboard focus.

// GoogleTest comes first, then the Windows API through the backend's one way in.
// clang-format off
#include <gtest/gtest.h>
#include "platform/win32/windows_api.h"
// clang-format on

#include "platform/win32/native_window.h"
#include "tests/platform_contract/contract_desktop.h"
#include "tests/platform_contract/contract_harness.h"

namespace contract {

using namespace platform;

namespace {

// Whether the thread's quit message has been taken, as the message loop would take it.
bool g_quitTaken = false;

// Runs the thread's messages until `done` holds; false when it did not within five seconds. The
// thread's quit message is taken as the message loop would take it.
template <typename Done>
bool RunUntil(Done done) {
  const ULONGLONG deadline = GetTickCount64() + 5000;
  while (!done()) {
    if (GetTickCount64() > deadline) return false;
    MSG msg{};
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        g_quitTaken = true;
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
  }
  return true;
}

// Wine copies a window's drawing to the X server from its message processing, not at once: the
// messages run for a while after painting before the screen is read.
void SettleScreen() {
  const ULONGLONG until = GetTickCount64() + 150;
  RunUntil([until] { return GetTickCount64() > until; });
}

// The desktop's backdrop: a bottom-most window of DESKTOP_COLOR over the whole screen, so that
// what shows through a case's windows can be told. Wine draws nothing on the X server's root.
LRESULT CALLBACK BackdropProc(HWND hwnd, UINT message, ::WPARAM wParam, ::LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(hwnd, &paint);
    HBRUSH brush = CreateSolidBrush(
        RGB((DESKTOP_COLOR >> 16) & 0xFF, (DESKTOP_COLOR >> 8) & 0xFF, DESKTOP_COLOR & 0xFF));
    FillRect(dc, &paint.rcPaint, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &paint);
    return 0;
  }
  if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void ShowBackdrop() {
  WNDCLASSEXW backdrop{};
  backdrop.cbSize = sizeof backdrop;
  backdrop.lpfnWndProc = BackdropProc;
  backdrop.hInstance = win32::ModuleInstance();
  backdrop.lpszClassName = L"ContractBackdrop";
  RegisterClassExW(&backdrop);
  HWND hwnd =
      CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"ContractBackdrop", L"", WS_POPUP, 0, 0,
                      GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr,
                      nullptr, win32::ModuleInstance(), nullptr);
  ASSERT_NE(hwnd, nullptr);
  SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  ::UpdateWindow(hwnd);
  SettleScreen();
}

}  // namespace

void StartDesktop() {
  ASSERT_TRUE(InitializePlatform());
  ShowBackdrop();
  MakeHarnessWindow();
}

void DeliverPostedMessages() {
  ASSERT_TRUE(PostHarnessMark());
  EXPECT_TRUE(RunUntil([] { return HarnessMarkDelivered() || g_quitTaken; }))
      << "the posted messages were not delivered";
}

void ShowAndWait(Window topLevel) {
  ShowWindow(topLevel, ShowCommand::Show);
  HWND hwnd = win32::NativeWindow(topLevel);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(RunUntil([hwnd] { return ::IsWindowVisible(hwnd) != FALSE; }))
      << "the window never showed";
  SettleScreen();
}

Color ShownColorAt(Window topLevel, Point at) {
  HWND hwnd = win32::NativeWindow(topLevel);
  if (hwnd == nullptr || !IsWindowVisible(topLevel)) return DESKTOP_COLOR;
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  SettleScreen();
  const Rect screen = GetWindowRect(topLevel);
  const int scale = GetDisplayScale();
  HDC dc = GetDC(nullptr);
  const COLORREF pixel = GetPixel(dc, (screen.left + at.x) * scale, (screen.top + at.y) * scale);
  ReleaseDC(nullptr, dc);
  if (pixel == CLR_INVALID) return DESKTOP_COLOR;
  return (static_cast<Color>(GetRValue(pixel)) << 16) |
         (static_cast<Color>(GetGValue(pixel)) << 8) | static_cast<Color>(GetBValue(pixel));
}

Window CreateNativeChildWindow(Window parent, Rect rect, bool visible) {
  HWND parentWindow = win32::NativeWindow(parent);
  if (parentWindow == nullptr) return NO_WINDOW;
  const RECT place = win32::NativeClientRect(parent, rect);
  HWND edit =
      CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_TABSTOP | (visible ? WS_VISIBLE : 0),
                      place.left, place.top, place.right - place.left, place.bottom - place.top,
                      parentWindow, nullptr, win32::ModuleInstance(), nullptr);
  if (edit == nullptr) return NO_WINDOW;
  return win32::AdoptChildWindow(parent, edit);
}

Window KeyboardFocus(Window topLevel) {
  // The launcher's window nearest the native focus, when it is a child lying in the top-level.
  Window focused = NO_WINDOW;
  for (HWND at = GetFocus(); at != nullptr && focused == NO_WINDOW;
       at = GetAncestor(at, GA_PARENT)) {
    focused = win32::WindowFromNative(at);
  }
  if (focused == topLevel) return NO_WINDOW;
  for (Window up = GetParent(focused); up != NO_WINDOW; up = GetParent(up)) {
    if (up == topLevel) return focused;
  }
  return NO_WINDOW;
}

}  // namespace contract
