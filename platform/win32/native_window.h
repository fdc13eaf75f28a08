#pragma once

// What the other Windows-bound code (the rest of platform/win32 and engine/webview2) needs of the
// Win32 backend's windows beyond platform.h: the native window behind a launcher window, the
// way back, and a place in the backend's window procedure for parts that answer native messages
// themselves (painted buttons' accessibility and keys, say). Never included by portable code.

#include "platform/win32/windows_api.h"

namespace platform::win32 {

// The native window behind a live launcher window (top-level, child, dialog or native child), or
// nullptr for an unknown handle. A child window of a layered top-level window is an owned popup
// over it, not a WS_CHILD window (platform/win32/window_table_win32.h says why): native children
// placed in it lie over the skin all the same, at NativeClientRect's place. Main thread.
HWND NativeWindow(Window window);

// The launcher window whose native window this is, or NO_WINDOW for a native window the backend
// does not know. Main thread.
Window WindowFromNative(HWND hwnd);

// The module instance the backend registers its classes with.
HINSTANCE ModuleInstance();

// A native message seen by the backend's window procedure before the launcher's procedure gets
// it. A hook that answers the message stores the answer in `result` and returns true: the
// message then goes no further. Hooks run on the main thread in the order they were added.
using NativeMessageHook = bool (*)(HWND hwnd, UINT message, ::WPARAM wParam, ::LPARAM lParam,
                                   ::LRESULT* result);

// Gives a handle to a native window that other platform-bound code made as a child (WS_CHILD)
// of a class window's native window (the browser's, say), so it can be posted to, focused and
// destroyed like any other window. It has no procedure: its messages get default processing, and
// default processing of WM_SETFOCUS gives it the keyboard focus. It goes with its parent; a
// colour-keyed parent keeps its rectangle when shown. Returns NO_WINDOW when the parent is not a
// live class window or the native window has a handle already. Main thread.
Window AdoptChildWindow(Window parent, HWND child);

// A rectangle in a window's window coordinates (logical pixels, from its top-left corner,
// whatever menu band its class keeps) as its native window's client coordinates (device pixels):
// where a native child of it goes. Empty for an unknown window. Main thread.
RECT NativeClientRect(Window window, Rect rect);

// Adds a hook for every window of registered classes that the backend makes. Adding the same
// hook twice keeps one. Main thread.
void AddNativeMessageHook(NativeMessageHook hook);

}  // namespace platform::win32
