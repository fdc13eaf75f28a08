// Pointer input on the Windows API: pointer messages in the launcher's coordinates, the class
// cursor, the capture, the pointer's position, and the window move the design keeps its own.

#include "platform/core/window_system.h"
#include "platform/platform.h"
#include "platform/win32/native_window.h"
#include "platform/win32/window_table_win32.h"
#include "platform/win32/windows_api.h"

namespace platform {
using namespace win32;

namespace win32 {

void ForwardPointerMessage(WindowObject* window, UINT message, ::WPARAM wParam, ::LPARAM lParam) {
  // Pointer input over a child window's own pixels reaches its top-level window, as it would if
  // the child had no window of its own; positions are the top-level's client coordinates, from
  // below its menu band, in logical pixels.
  auto* top = AsObject(core::TopLevelOf(window));
  if (top == nullptr || top->hwnd == nullptr) return;
  POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ClientToScreen(window->hwnd, &at);
  RECT frame{};
  ::GetWindowRect(top->hwnd, &frame);
  const int s = Scale();
  const int menu = top->windowClass->definition.hasMenu ? MENU_BAR_HEIGHT : 0;
  // Floor division, so a position just left of or above the window stays negative.
  const auto logical = [s](int device) {
    return device >= 0 ? device / s : -((-device + s - 1) / s);
  };
  const int x = logical(at.x - frame.left);
  const int y = logical(at.y - frame.top) - menu;
  platform::SendMessage(top->handle, message, static_cast<WPARAM>(wParam), MakePointParam(x, y));
}

bool ApplyClassCursor(WindowObject* window) {
  auto* top = AsObject(core::TopLevelOf(window));
  if (!core::IsClassTopLevel(top)) return false;
  const bool hand = top->windowClass->definition.cursor == Cursor::Hand;
  ::SetCursor(LoadCursorW(nullptr, hand ? IDC_HAND : IDC_ARROW));
  return true;
}

}  // namespace win32

void SetClassCursor(Window handle, Cursor cursor) {
  core::AssertMainThread("SetClassCursor");
  WindowObject* window = Find(handle);
  if (!core::IsClassWindow(window)) return;
  window->windowClass->definition.cursor = cursor;
  // Shown at the next WM_SETCURSOR; at once when the pointer is over one of the class's windows.
  POINT at{};
  if (!::GetCursorPos(&at)) return;
  WindowObject* under = FindNative(WindowFromPoint(at));
  auto* top = under != nullptr ? AsObject(core::TopLevelOf(under)) : nullptr;
  if (top != nullptr && top->windowClass == window->windowClass) ApplyClassCursor(top);
}

// The window manager of Windows moves a window only through its own caption or the move command's
// modal loop, which would take the pointer from the skin: the launcher moves its window itself
// while it holds the capture.
bool BeginWindowMoveDrag(Window, Point) {
  return false;
}

bool IsWindowMoveDragHanded(Window) {
  return false;
}

void SetCapture(Window handle) {
  core::AssertMainThread("SetCapture");
  WindowObject* window = Find(handle);
  // Only a shown top-level window of a class can hold the pointer.
  if (!core::IsClassTopLevel(window) || window->hwnd == nullptr ||
      !::IsWindowVisible(window->hwnd)) {
    return;
  }
  ::SetCapture(window->hwnd);
}

void ReleaseCapture() {
  core::AssertMainThread("ReleaseCapture");
  ::ReleaseCapture();
}

Window GetCapture() {
  WindowObject* window = FindNative(::GetCapture());
  return core::IsClassTopLevel(window) ? window->handle : NO_WINDOW;
}

Point GetCursorPos() {
  POINT at{};
  if (!::GetCursorPos(&at)) return Point{};
  const int s = Scale();
  return Point{at.x / s, at.y / s};
}

}  // namespace platform
