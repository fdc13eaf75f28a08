#pragma once

// The Win32 backend's own view of its windows, shared by its files: the record behind each
// launcher handle (the core's bookkeeping and the native window), the way between the two, and
// the helpers that one file defines and another calls. Only the main thread touches the records.
//
// Coordinates. The process is per-monitor DPI aware (version 2), so Windows speaks device pixels.
// The launcher's coordinates are logical pixels: device pixels divided by GetDisplayScale(), an
// integer (2 at 200 %, 1 below it, as on GTK). Every position and size crosses between the two
// here, with Scale(); nothing else in the backend multiplies. The scale is the primary screen's,
// read once at start, as GetDisplayScale promises: a window moved to a screen of another density
// keeps its size in device pixels (Windows' WM_DPICHANGED is not followed).
//
// The two forms of a child window. A child window of a registered class whose parent is a
// top-level window with WS_EX_LAYERED cannot be a real child there: a window shown with
// UpdateLayeredWindow does not draw its child windows, and a browser draws nothing inside a
// layered window. Such a child is realised as an owned, borderless top-level popup
// (WS_POPUP, owned by the top-level, WS_EX_TOOLWINDOW, never WS_EX_LAYERED), which the backend
// keeps over its parent at the same screen position and moves, shows, hides, minimises and
// destroys with it. Its colour key is a window region holding only its shown children, so the
// key-coloured rest is not there at all: the skin shows and takes the clicks there. Every other
// child window is a real WS_CHILD window. A child switches form when its parent becomes layered
// or stops being so; its handle stays.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/window_system.h"
#include "platform/win32/windows_api.h"

namespace platform::win32 {

using core::PostedMessage;

// A registered class: the core's entry and the native class's icons.
struct ClassInfo final : core::ClassEntry {
  ~ClassInfo() override;
  HICON largeIcon = nullptr;
  HICON smallIcon = nullptr;
};

// A window: the core's record and its native window.
struct WindowObject final : core::WindowEntry {
  HWND hwnd = nullptr;
  // A child window realised as an owned popup over its top-level (see the header's comment).
  bool popupForm = false;
  // Whether a child window itself is shown (WS_VISIBLE in the launcher's terms); the native
  // window of a popup-form child is hidden whenever its parent is.
  bool shown = false;
  // A surface has been pushed with UpdateLayeredWindow since the window became layered.
  bool surfacePushed = false;
  // Messages waiting for the window's next frame on screen (PostMessageAfterFrame).
  std::vector<PostedMessage> afterFrame;

  bool IsShown() const override;
  void SetShown(bool shown) override;
  // Fills the class background into the paint in progress (WM_PAINT through the native window).
  void PaintDefaultBackground() override;
  // Gives a native child's window the keyboard focus; brings an adopted or a dialog's window
  // to the front with it.
  void FocusNativeContent() override;
  // Ends the pointer capture the window holds.
  void AfterDestroyMessage() override;
  // Destroys the native window, and reshapes a colour-keyed parent.
  void ReleaseNative(core::WindowEntry* parent) override;
  // A native child's window goes with its parent's: only the handle is forgotten.
  void GoneWithParent() override;
};

inline WindowObject* AsObject(core::WindowEntry* entry) {
  return static_cast<WindowObject*>(entry);
}

// The record of a live window, or nullptr.
inline WindowObject* Find(Window window) {
  return AsObject(core::Find(window));
}

// The record whose native window this is, or nullptr.
WindowObject* FindNative(HWND hwnd);

// Enters or forgets the native window of a record.
void BindNative(WindowObject* window, HWND hwnd);
void UnbindNative(HWND hwnd);

// Device pixels per logical pixel (GetDisplayScale), read once by InitializePlatform.
int Scale();

// The offset of a native window's client area from its window's top-left corner, in device
// pixels: the frame and caption of a captioned window, nothing for a borderless one.
POINT ClientOffset(HWND hwnd);

// A rectangle in a window's logical window coordinates as its native client coordinates.
RECT ToNativeClient(const WindowObject* parent, const Rect& rect);

// The native window that a child's native window lies in: its parent's, or for a popup-form
// child, none (it is owned by its top-level instead).
HWND NativeParentFor(const WindowObject* child);

// Keeps the popup-form children of a top-level window over it: placed at its screen position,
// shown while it and they are shown and it is not minimised.
void PlacePopupChildren(WindowObject* topLevel);

// Keeps a colour-keyed popup-form child's window region to its shown native children, the
// launcher's and those other code placed there (a browser engine's), whose changes Windows'
// window events report.
void UpdateKeyRegion(WindowObject* window);

// Watches a native child window for what a colour-keyed popup's region follows (its showing,
// moving and going away; an adopted one's handle goes with it). Watching twice keeps one watch.
void WatchNativeChild(HWND hwnd);

// The backend's window procedure for every window of a registered class (windows_win32.cc).
LRESULT CALLBACK ClassWindowProc(HWND hwnd, UINT message, ::WPARAM wParam, ::LPARAM lParam);

// The native class name the backend registers for a launcher class: the launcher's own name.
std::wstring Widen(const std::string& text);

// Pointer messages and the cursor of a class window (input_win32.cc): forwards a native pointer
// message, in the window's client coordinates, to the procedure of the top-level window it lies
// in, in that window's client coordinates (below its menu band) and logical pixels.
void ForwardPointerMessage(WindowObject* window, UINT message, ::WPARAM wParam, ::LPARAM lParam);
// Sets the class cursor of the top-level window that a class window lies in; true when it did.
bool ApplyClassCursor(WindowObject* window);

// The main-thread queue (message_loop_win32.cc).

// Makes the backend's message-only window that carries the queue's rounds; false when it cannot.
bool StartPostedQueue();
// Appends work to the queue and schedules a round when none is.
void Enqueue(PostedMessage work);
// Queues a top-level window's after-frame messages once its frame is on screen: after a paint of
// the shown window (`painted`), or for a window shown through UpdateLayeredWindow once it is
// shown with a surface pushed.
void ReleaseAfterFrame(WindowObject* window, bool painted);
// The launcher handle that a key message fetched for a native window is addressed to: the
// nearest window of the launcher's that is or holds it, or NO_WINDOW.
Window KeyTargetOf(HWND hwnd);

// The hooks of native_window.h, run on every message of a class window; true when one answered.
bool RunNativeHooks(HWND hwnd, UINT message, ::WPARAM wParam, ::LPARAM lParam, ::LRESULT* result);

// Ending (ending_win32.cc): the session's end, seen by the backend's hidden top-level window.
bool HandleSessionMessage(UINT message, ::WPARAM wParam, ::LRESULT* result);

}  // namespace platform::win32
