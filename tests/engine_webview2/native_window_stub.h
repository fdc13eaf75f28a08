#pragma once

// The tests' stand-in for the backend's native windows (platform/win32/native_window.h): a
// launcher window's native handle is 0x10000 plus its number, NativeClientRect scales a rectangle
// by the percentage the test sets (no menu band), and the native message hooks added are kept,
// to be run by the test.

#include <cstddef>

#include "platform/win32/native_window.h"

namespace native_window_stub {

// Runs the hooks added so far on `message` for `hwnd`, as the backend's window procedure would;
// true when one answered it.
bool RunHooks(HWND hwnd, UINT message);

// How many distinct hooks were added.
std::size_t HookCount();

// The display scale NativeClientRect applies, in percent; 100 unless set.
void SetScalePercent(int percent);

}  // namespace native_window_stub
