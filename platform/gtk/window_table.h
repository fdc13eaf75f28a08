#pragma once

// The GTK backend's own view of its windows, shared by its files: the record behind each handle
// (the core's bookkeeping and the GTK parts), the table that finds it, and the signal handlers
// and helpers that one file connects or calls and another defines. Only the main thread touches
// the records.

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/window_system.h"
#include "platform/platform.h"

namespace platform::gtk {

// A registered class and its icons.
struct ClassInfo : core::ClassEntry {
  GList* icons = nullptr;  // GdkPixbuf*, owned
};

using core::PostedMessage;

// A window: the core's record (its kind, class, owner, parent, style, rectangle, colour key and
// minimised state) and its GTK parts.
struct WindowObject final : core::WindowEntry {
  GtkWidget* widget = nullptr;  // the GtkWindow, or the child's own widget
  GtkWidget* fixed = nullptr;   // container of the window's children (none for native ones)
  // While a child is covered (SetChildCovered): its after-draw handler that paints the cover.
  gulong coverHandler = 0;
  cairo_surface_t* layeredImage = nullptr;
  double layeredAlpha = 1.0;
  // A move is handed to the window manager and the left button is still held (BeginWindowMoveDrag).
  bool handedMove = false;
  gint64 handedAt = 0;  // when, in g_get_monotonic_time's microseconds
  // Messages waiting for the window's next frame on screen (PostMessageAfterFrame), and whether
  // the window has drawn itself, mapped, since they were queued.
  std::vector<PostedMessage> afterFrame;
  bool drawnForAfterFrame = false;
  bool watchingFrames = false;

  // The widget's own visibility (window_table.cc).
  bool IsShown() const override;
  void SetShown(bool shown) override;
  // Fills the class background while a draw signal dispatches WM_PAINT.
  void PaintDefaultBackground() override;
  // Presents an adopted window or a dialog's; gives a native child's widget the focus.
  void FocusNativeContent() override;
  // Ends the pointer capture the window holds.
  void AfterDestroyMessage() override;
  // Destroys the layered image and the widget, and reshapes a colour-keyed parent.
  void ReleaseNative(core::WindowEntry* parentEntry) override;
};

// The window table (window_table.cc).

// The table is the core's (platform/core/window_system.h); every record in it is a WindowObject.
using core::IsClassChild;
using core::IsClassTopLevel;
using core::IsClassWindow;
using core::IsLive;
using core::NextHandle;
using core::Register;
using core::Windows;

// The record behind a table entry.
inline WindowObject* AsObject(core::WindowEntry* entry) {
  return static_cast<WindowObject*>(entry);
}

// The record of a live window, or nullptr.
inline WindowObject* Find(Window window) {
  return AsObject(core::Find(window));
}

// A GtkWindow made elsewhere and given a handle: an adopted window or a dialog's.
inline bool IsAdopted(const WindowObject* window) {
  return window->kind == core::WindowKind::Adopted || window->kind == core::WindowKind::Dialog;
}

// The "destroy" handler of a child or adopted window's widget: forgets the handle when the widget
// goes away on its own.
void OnChildDestroyed(GtkWidget* widget, gpointer data);

// Signal handlers get the window's handle as their data, and look the window up by it, because a
// signal may arrive while the window is being torn down.
inline gpointer HandleData(Window window) {
  return reinterpret_cast<gpointer>(window);
}
inline Window HandleFrom(gpointer data) {
  return reinterpret_cast<Window>(data);
}

// Window life (windows_gtk.cc).

// True when a window manager runs on the widget's screen.
bool HasWindowManager(GtkWidget* widget);

// The window manager moved the window (a move handed to it, say): its rectangle follows.
gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer data);

// The message loop (message_loop_gtk.cc).

// The main thread and the loop's key step are the core's.
using core::AssertMainThread;
using core::DeliverKeyMessage;
using core::RecordMainThread;

// Watches the window's frame clock for the frames that release its after-frame messages. The
// frame clock exists once the window is realized; before that this does nothing.
void WatchFrames(WindowObject* window);

// Input (input_gtk.cc). The handlers of a top-level window's input signals.

// Sets the class cursor on a top-level window's GDK window.
void ApplyCursor(WindowObject* window);
gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer data);
gboolean OnButtonRelease(GtkWidget* widget, GdkEventButton* event, gpointer data);
gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer data);
gboolean OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer data);
gboolean OnFocusIn(GtkWidget* widget, GdkEventFocus* event, gpointer data);
// Gives a newly shown top-level window the keyboard focus when no window manager would.
gboolean OnMapEvent(GtkWidget* widget, GdkEvent* event, gpointer data);
// The pointer entered or left a top-level window or a native child window's widget: once the
// events at hand have had their turn, the window under the pointer gets a WM_MOUSEMOVE at the
// pointer's place and the X server the cursor of what lies there.
gboolean OnPointerCrossing(GtkWidget* widget, GdkEventCrossing* event, gpointer data);

// Skin drawing and shapes (skin_drawing_gtk.cc).

// Keeps a colour-keyed top-level window's shape to its visible children.
void UpdateKeyShape(WindowObject* window);

// The draw handler of a top-level window: WM_PAINT, or its layered image.
gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer data);

// The draw handler of a child window of a class: its WM_PAINT.
gboolean OnChildDraw(GtkWidget* widget, cairo_t* cr, gpointer data);

// Default processing of WM_PAINT: fills the window with its class background (as
// core::BackgroundToFill gives it) while a draw signal dispatches the message.
void PaintClassBackground(WindowObject* window);

// Gives a layered top-level window the shapes of its layered image.
void ApplyLayeredShapes(WindowObject* window);

// Asks the compositing managers that draw shadows for none under a realized layered top-level:
// its transparent parts would show a dark rectangle, not the desktop.
void DeclineCompositorShadow(WindowObject* window);

// The screen's "composited-changed" handler.
void OnCompositedChanged(GdkScreen* screen, gpointer data);

}  // namespace platform::gtk
