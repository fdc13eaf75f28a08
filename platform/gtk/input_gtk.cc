// Pointer and keyboard input on GTK 3: the windows' input signals, the capture, the cursor and
// window moves handed to the window manager.

#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdint>

#include "platform/gtk/native_window.h"
#include "platform/gtk/window_table.h"
#include "platform/platform.h"

namespace platform {
using namespace gtk;
namespace {

Window g_capture = NO_WINDOW;

GdkSeat* DefaultSeat() {
  return gdk_display_get_default_seat(gdk_display_get_default());
}

// Turns the event's position into the window's client coordinates. The client area of a window
// whose class has a menu starts MENU_BAR_HEIGHT below the window's top edge.
LPARAM ClientPointParam(WindowObject* window, GdkWindow* eventWindow, double x, double y) {
  int eventX = 0, eventY = 0, topX = 0, topY = 0;
  gdk_window_get_origin(eventWindow, &eventX, &eventY);
  gdk_window_get_origin(gtk_widget_get_window(window->widget), &topX, &topY);
  const int clientTop = window->windowClass->definition.hasMenu ? MENU_BAR_HEIGHT : 0;
  const int clientX = static_cast<int>(x) + eventX - topX;
  const int clientY = static_cast<int>(y) + eventY - topY - clientTop;
  return MakePointParam(clientX, clientY);
}

GdkCursor* NewCursor(GtkWidget* widget, Cursor cursor) {
  return gdk_cursor_new_from_name(gtk_widget_get_display(widget),
                                  cursor == Cursor::Hand ? "pointer" : "default");
}

// How long after a move is handed over the window may still see the pointer move with the button
// held (events already on their way) before the window manager is taken to have refused it.
constexpr gint64 HAND_OVER_GRACE_US = 250000;

void SetCaptureOf(WindowObject* window) {
  const Window handle = window->handle;
  GdkWindow* gdkWindow = gtk_widget_get_window(window->widget);
  if (gdkWindow == nullptr) return;
  if (g_capture != NO_WINDOW) ReleaseCapture();
  if (gdk_seat_grab(DefaultSeat(), gdkWindow, GDK_SEAT_CAPABILITY_ALL_POINTING, FALSE, nullptr,
                    nullptr, nullptr, nullptr) == GDK_GRAB_SUCCESS) {
    g_capture = handle;
  }
}

// A key is addressed to the child window that holds the keyboard focus (the browser, say), or to
// the top-level window itself when no child does.
Window KeyTarget(WindowObject* window) {
  for (GtkWidget* widget = gtk_window_get_focus(GTK_WINDOW(window->widget));
       widget != nullptr && widget != window->widget; widget = gtk_widget_get_parent(widget)) {
    const Window child = gtk::FindChildWindow(widget);
    if (child != NO_WINDOW) return child;
  }
  return window->handle;
}

// Watches the left button during a move handed to the window manager, which holds the pointer
// meanwhile: once the button is up, the window gets the release it would have had.
gboolean WatchHandedMove(gpointer data) {
  WindowObject* window = Find(HandleFrom(data));
  GdkWindow* gdkWindow = window != nullptr ? gtk_widget_get_window(window->widget) : nullptr;
  if (gdkWindow == nullptr || !window->handedMove) return G_SOURCE_REMOVE;
  GdkDevice* pointer = gdk_seat_get_pointer(DefaultSeat());
  GdkModifierType mask{};
  double x = 0, y = 0;
  gdk_window_get_device_position_double(gdkWindow, pointer, &x, &y, &mask);
  if ((mask & GDK_BUTTON1_MASK) != 0) return G_SOURCE_CONTINUE;
  window->handedMove = false;
  OnConfigure(window->widget, nullptr, data);
  SendMessage(window->handle, WM_LBUTTONUP, 0, ClientPointParam(window, gdkWindow, x, y));
  return G_SOURCE_REMOVE;
}

// A move of the pointer from one GDK window of a top-level to another in one step (from the
// browser's own GDK window onto the skin, or back) reaches GDK's handlers as the crossing events
// at once, while the move itself is held back until the pointer moves again; and GDK pushes a
// window's cursor to the X server only for the window it holds to be under the pointer, which it
// too learns of only then. So the window's procedure would set the cursor a move late, and the X
// server would show it later still. After a crossing, the top-level under the pointer is told of
// the move as it stands (the pointer's place read from the X server), and the cursor of the GDK
// window really under the pointer (or of its nearest ancestor that has one) goes to the X server
// directly, for the pointer as GDK sets it. Not while a button is held or a window has the
// capture: a grab's cursor is its window's, and the window hears every move then anyway.
guint g_crossingReview = 0;

gboolean ReviewPointerAfterCrossing(gpointer) {
  g_crossingReview = 0;
  GdkDevice* pointer = gdk_seat_get_pointer(DefaultSeat());
  GdkWindow* under = gdk_device_get_window_at_position(pointer, nullptr, nullptr);
  if (under == nullptr || g_capture != NO_WINDOW) return G_SOURCE_REMOVE;
  GdkWindow* top = gdk_window_get_toplevel(under);
  WindowObject* window = nullptr;
  for (auto& [handle, entry] : Windows()) {
    WindowObject* candidate = AsObject(entry.get());
    if (IsClassTopLevel(candidate) && gtk_widget_get_window(candidate->widget) == top) {
      window = candidate;
    }
  }
  if (window == nullptr) return G_SOURCE_REMOVE;
  GdkModifierType mask{};
  double x = 0, y = 0;
  gdk_window_get_device_position_double(top, pointer, &x, &y, &mask);
  if ((mask & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) != 0) {
    return G_SOURCE_REMOVE;
  }
  const Window handle = window->handle;
  SendMessage(handle, WM_MOUSEMOVE, 0, ClientPointParam(window, top, x, y));
  // The procedure may have changed the cursor, or destroyed the window.
  window = Find(handle);
  if (window == nullptr || !GDK_IS_X11_DEVICE_XI2(pointer)) return G_SOURCE_REMOVE;
  under = gdk_device_get_window_at_position(pointer, nullptr, nullptr);
  if (under == nullptr || gdk_window_get_toplevel(under) != top) return G_SOURCE_REMOVE;
  GdkCursor* cursor = nullptr;
  for (GdkWindow* at = under; at != nullptr && cursor == nullptr;
       at = at == top ? nullptr : gdk_window_get_parent(at)) {
    cursor = gdk_window_get_device_cursor(at, pointer);
    if (cursor == nullptr) cursor = gdk_window_get_cursor(at);
  }
  XIDefineCursor(GDK_DISPLAY_XDISPLAY(gdk_window_get_display(top)), gdk_x11_device_get_id(pointer),
                 GDK_WINDOW_XID(top), cursor != nullptr ? gdk_x11_cursor_get_xcursor(cursor) : 0);
  return G_SOURCE_REMOVE;
}

}  // namespace

namespace gtk {

gboolean OnPointerCrossing(GtkWidget*, GdkEventCrossing*, gpointer) {
  // Idle: after the events that came with the crossing, and the handlers of the window entered.
  if (g_crossingReview == 0) g_crossingReview = g_idle_add(ReviewPointerAfterCrossing, nullptr);
  return FALSE;
}

void ApplyCursor(WindowObject* window) {
  // A child window of a class has no GDK window of its own: the cursor is its top-level's.
  if (!IsClassTopLevel(window)) return;
  GdkWindow* gdkWindow = gtk_widget_get_window(window->widget);
  if (gdkWindow == nullptr) return;
  GdkCursor* cursor = NewCursor(window->widget, window->windowClass->definition.cursor);
  gdk_window_set_cursor(gdkWindow, cursor);
  g_clear_object(&cursor);
}

gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  WindowObject* window = Find(HandleFrom(data));
  if (window == nullptr || event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS)
    return FALSE;
  // A press on the window's own pixels, which no child took, gives the window itself the
  // keyboard focus, as a press on the skin did when the browser lay in a window of its own.
  gtk_window_set_focus(GTK_WINDOW(widget), nullptr);
  SendMessage(window->handle, WM_LBUTTONDOWN, 0,
              ClientPointParam(window, event->window, event->x, event->y));
  return TRUE;
}

gboolean OnButtonRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
  WindowObject* window = Find(HandleFrom(data));
  if (window == nullptr || event->button != GDK_BUTTON_PRIMARY) return FALSE;
  // The release reached the window after all: the move's watch has nothing left to do.
  window->handedMove = false;
  SendMessage(window->handle, WM_LBUTTONUP, 0,
              ClientPointParam(window, event->window, event->x, event->y));
  return TRUE;
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  WindowObject* window = Find(HandleFrom(data));
  if (window == nullptr) return FALSE;
  // A window manager that took the move holds the pointer: the window sees no moves. One that
  // did not leaves the move with the window, which takes its capture back.
  if (window->handedMove && (event->state & GDK_BUTTON1_MASK) != 0 &&
      g_get_monotonic_time() - window->handedAt > HAND_OVER_GRACE_US) {
    window->handedMove = false;
    SetCaptureOf(window);
  }
  SendMessage(window->handle, WM_MOUSEMOVE, 0,
              ClientPointParam(window, event->window, event->x, event->y));
  return FALSE;
}

gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
  WindowObject* window = Find(HandleFrom(data));
  if (window == nullptr) return FALSE;
  // This handler runs before the window hands the key to its focus widget, so a consumed key
  // never reaches the browser.
  const gunichar character = gdk_keyval_to_unicode(event->keyval);
  if (character == 0) return FALSE;
  const std::uint32_t message = (event->state & GDK_MOD1_MASK) != 0 ? WM_SYSCHAR : WM_CHAR;
  return DeliverKeyMessage(Message{KeyTarget(window), message, character, 0}) ? TRUE : FALSE;
}

gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer data) {
  if (Find(HandleFrom(data)) != nullptr) SendMessage(HandleFrom(data), WM_SETFOCUS, 0, 0);
  return FALSE;
}

// Without a window manager nobody gives a newly shown window the keyboard focus, and the keys
// would go to whatever lies under the pointer; a top-level window with a taskbar entry takes it
// itself, as a window manager would give it.
gboolean OnMapEvent(GtkWidget* widget, GdkEvent*, gpointer data) {
  WindowObject* window = Find(HandleFrom(data));
  if (window == nullptr || (window->exStyle & WS_EX_TOOLWINDOW) != 0 || HasWindowManager(widget)) {
    return FALSE;
  }
  if (GdkWindow* gdkWindow = gtk_widget_get_window(widget)) {
    gdk_window_focus(gdkWindow, GDK_CURRENT_TIME);
  }
  return FALSE;
}

}  // namespace gtk

void SetClassCursor(Window handle, Cursor cursor) {
  AssertMainThread("SetClassCursor");
  WindowObject* window = Find(handle);
  if (!IsClassWindow(window)) return;
  if (window->windowClass->definition.cursor == cursor) return;
  window->windowClass->definition.cursor = cursor;
  for (auto& [otherHandle, other] : Windows()) {
    if (other->windowClass == window->windowClass) ApplyCursor(AsObject(other.get()));
  }
}

bool BeginWindowMoveDrag(Window handle, Point pressedAt) {
  AssertMainThread("BeginWindowMoveDrag");
  WindowObject* window = Find(handle);
  if (!IsClassTopLevel(window) || gtk_widget_get_window(window->widget) == nullptr) return false;
  GdkScreen* screen = gtk_widget_get_screen(window->widget);
  if (!HasWindowManager(window->widget) ||
      !gdk_x11_screen_supports_net_wm_hint(screen,
                                           gdk_atom_intern_static_string("_NET_WM_MOVERESIZE"))) {
    return false;
  }
  // The window manager takes the pointer; a capture of ours would keep it from it.
  if (g_capture != NO_WINDOW) ReleaseCapture();
  gtk_window_begin_move_drag(GTK_WINDOW(window->widget), GDK_BUTTON_PRIMARY, pressedAt.x,
                             pressedAt.y, gtk_get_current_event_time());
  window->handedMove = true;
  window->handedAt = g_get_monotonic_time();
  g_timeout_add(20, WatchHandedMove, HandleData(handle));
  return true;
}

bool IsWindowMoveDragHanded(Window handle) {
  WindowObject* window = Find(handle);
  return window != nullptr && window->handedMove;
}

void SetCapture(Window handle) {
  AssertMainThread("SetCapture");
  WindowObject* window = Find(handle);
  if (!IsClassTopLevel(window)) return;
  SetCaptureOf(window);
}

void ReleaseCapture() {
  AssertMainThread("ReleaseCapture");
  if (g_capture == NO_WINDOW) return;
  g_capture = NO_WINDOW;
  gdk_seat_ungrab(DefaultSeat());
}

Window GetCapture() {
  return g_capture;
}

Point GetCursorPos() {
  AssertMainThread("GetCursorPos");
  Point point;
  gdk_device_get_position(gdk_seat_get_pointer(DefaultSeat()), nullptr, &point.x, &point.y);
  return point;
}
}  // namespace platform
