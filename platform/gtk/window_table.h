#pragma once

// The GTK backend's own view of its windows, shared by its files: the record behind each handle,
// the table that finds it, and the signal handlers and helpers that one file connects or calls
// and another defines. Only the main thread touches the records.

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"

namespace platform::gtk {

struct ClassInfo {
  WindowClass definition;
  GList* icons = nullptr;  // GdkPixbuf*, owned
};

struct PostedMessage {
  Window window;
  std::uint32_t message;
  WPARAM wParam;
  LPARAM lParam;
  // What a message of PostMessageWithPayload owns; lParam is its address. It goes with the last
  // copy of the message, delivered or dropped.
  std::shared_ptr<const void> payload;
};

struct WindowObject {
  Window handle = NO_WINDOW;
  ClassInfo* windowClass = nullptr;  // null for native child windows and adopted windows
  GtkWidget* widget = nullptr;       // the GtkWindow, or the child's own widget
  GtkWidget* fixed = nullptr;        // container of the window's children (none for native ones)
  Window owner = NO_WINDOW;
  Window parent = NO_WINDOW;
  std::vector<Window> owned;
  std::vector<Window> children;
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  Rect rect;  // screen rectangle of a top-level; client rectangle of a child
  bool colorKeyed = false;
  Color colorKey = 0;
  // While a child is covered (SetChildCovered): its after-draw handler that paints the cover.
  gulong coverHandler = 0;
  cairo_surface_t* layeredImage = nullptr;
  double layeredAlpha = 1.0;
  bool iconic = false;
  // A move is handed to the window manager and the left button is still held (BeginWindowMoveDrag).
  bool handedMove = false;
  gint64 handedAt = 0;  // when, in g_get_monotonic_time's microseconds
  bool hiddenWithOwner = false;
  bool destroying = false;
  bool adopted = false;  // a GtkWindow made elsewhere, with no class of ours
  // The procedure of an adopted dialog window; null for every other window.
  DialogProc dialogProcedure = nullptr;
  // Messages waiting for the window's next frame on screen (PostMessageAfterFrame), and whether
  // the window has drawn itself, mapped, since they were queued.
  std::vector<PostedMessage> afterFrame;
  bool drawnForAfterFrame = false;
  bool watchingFrames = false;
};

// The window table (window_table.cc).

// The record of a live window, or nullptr.
WindowObject* Find(Window window);

// A top-level window of a registered class, as opposed to a child window of one, a native child
// window or an adopted GtkWindow.
bool IsClassTopLevel(const WindowObject* window);

// A child window of a registered class.
bool IsClassChild(const WindowObject* window);

// Every live window, by handle.
std::unordered_map<Window, std::unique_ptr<WindowObject>>& Windows();

// A handle that no window has had yet.
Window NextHandle();

// Enters a window into the table, where posts from any thread can reach it, and returns its
// handle.
Window Register(std::unique_ptr<WindowObject> window);

// Takes a window out of the table; posts to it are refused from then on, and queued ones dropped.
void Forget(Window handle);

// True while posts to the handle are accepted. Safe from any thread.
bool IsLive(Window handle);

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

// Records the calling thread as the main thread.
void RecordMainThread();

// Aborts the process with a line on standard error naming `operation` when the calling thread is
// not the main thread.
void AssertMainThread(const char* operation);

// The loop's key step: the filter may consume the message; otherwise it is dispatched. Returns
// true when the filter consumed it.
bool DeliverKeyMessage(const Message& message);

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

// Default processing of WM_PAINT: fills the window with its class background while a draw
// signal dispatches the message.
void PaintClassBackground(WindowObject* window);

// Gives a layered top-level window the shapes of its layered image.
void ApplyLayeredShapes(WindowObject* window);

// Asks the compositing managers that draw shadows for none under a realized layered top-level:
// its transparent parts would show a dark rectangle, not the desktop.
void DeclineCompositorShadow(WindowObject* window);

// The screen's "composited-changed" handler.
void OnCompositedChanged(GdkScreen* screen, gpointer data);

}  // namespace platform::gtk
