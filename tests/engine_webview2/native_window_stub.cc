// The backend's native windows as the binding's tests stand them in: the binding never touches
// the host window itself, it only hands its handle to the environment (a double here), so a
// launcher window's handle is a value of its own, its client rectangle is its window rectangle
// at a scale the test sets, and the hooks are kept for the tests to run.

#include "tests/engine_webview2/native_window_stub.h"

#include <algorithm>
#include <vector>

namespace {

int g_scalePercent = 100;

std::vector<platform::win32::NativeMessageHook>& Hooks() {
  static std::vector<platform::win32::NativeMessageHook> hooks;
  return hooks;
}

}  // namespace

namespace platform::win32 {

HWND NativeWindow(Window window) {
  return window == NO_WINDOW ? nullptr : reinterpret_cast<HWND>(0x10000 + window);
}

Window WindowFromNative(HWND hwnd) {
  const auto value = reinterpret_cast<std::uintptr_t>(hwnd);
  return value > 0x10000 ? value - 0x10000 : NO_WINDOW;
}

HINSTANCE ModuleInstance() {
  return ::GetModuleHandleW(nullptr);
}

Window AdoptChildWindow(Window, HWND) {
  return NO_WINDOW;
}

RECT NativeClientRect(Window window, Rect rect) {
  if (window == NO_WINDOW) return RECT{};
  const auto scale = [](int value) { return static_cast<LONG>(value * g_scalePercent / 100); };
  return RECT{scale(rect.left), scale(rect.top), scale(rect.right), scale(rect.bottom)};
}

void AddNativeMessageHook(NativeMessageHook hook) {
  if (std::find(Hooks().begin(), Hooks().end(), hook) == Hooks().end()) Hooks().push_back(hook);
}

}  // namespace platform::win32

namespace native_window_stub {

bool RunHooks(HWND hwnd, UINT message) {
  ::LRESULT result = 0;
  for (auto hook : Hooks()) {
    if (hook(hwnd, message, 0, 0, &result)) return true;
  }
  return false;
}

std::size_t HookCount() {
  return Hooks().size();
}

void SetScalePercent(int percent) {
  g_scalePercent = percent;
}

}  // namespace native_window_stub
