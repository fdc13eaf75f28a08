// Windows on GTK 3 under X11: their making, showing, moving and destruction.
//
// Every window is a GtkWindow (top-level) or a widget placed in a top-level's GtkFixed (child).
// A child window of a registered class is a GtkFixed of its own inside its parent's GtkFixed, with
// no GDK window of its own: it draws into its top-level and its pointer input goes there.
// The records behind the handles are in the window table (window_table.h); input, drawing and
// the message loop each have a file of their own.

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/window_system.h"
#include "platform/gtk/first_use_loading.h"
#include "platform/gtk/native_window.h"
#include "platform/gtk/window_table.h"
#include "platform/platform.h"

namespace platform {
using namespace gtk;
namespace {

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  // The window's procedure decides; default processing destroys the window.
  if (Find(HandleFrom(data)) != nullptr) SendMessage(HandleFrom(data), WM_CLOSE, 0, 0);
  // TRUE keeps GTK from destroying the widget itself, which would leave out WM_DESTROY and the
  // orderly teardown in DestroyWindow.
  return TRUE;
}

// Owned windows stay above their owner. A window manager keeps transient windows there; with
// none, the stacking is the order of mapping, so they are raised after their owner shows.
void RaiseOwnedWindows(WindowObject* window) {
  for (Window ownedHandle : window->owned) {
    WindowObject* owned = Find(ownedHandle);
    if (owned == nullptr || !gtk_widget_get_visible(owned->widget)) continue;
    // An owned window that is not yet realized has no GDK window and so nothing to raise.
    if (GdkWindow* gdkWindow = gtk_widget_get_window(owned->widget)) gdk_window_raise(gdkWindow);
  }
}

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  WindowObject* window = Find(HandleFrom(data));
  if (window == nullptr) return FALSE;
  // Messages waiting for a frame need one drawn after the X server mapped the window.
  if ((event->changed_mask & GDK_WINDOW_STATE_WITHDRAWN) != 0 &&
      (event->new_window_state & GDK_WINDOW_STATE_WITHDRAWN) == 0 && !window->afterFrame.empty()) {
    gtk_widget_queue_draw(window->widget);
  }
  if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) == 0) return FALSE;
  if (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) {
    core::HideOwnedWindows(window);
  } else {
    core::RestoreOwnedWindows(window);
  }
  return FALSE;
}

// Realizing creates the GDK window that the cursor is set on and the frame clock. Messages queued
// for a frame before that could not be watched, so the watch starts here.
void OnRealize(GtkWidget*, gpointer data) {
  WindowObject* window = Find(HandleFrom(data));
  if (window == nullptr) return;
  ApplyCursor(window);
  if (!window->afterFrame.empty()) WatchFrames(window);
}

// A window manager that reparents the window has done so by the time it maps.
gboolean OnMapped(GtkWidget*, GdkEvent*, gpointer data) {
  if (WindowObject* window = Find(HandleFrom(data))) DeclineCompositorShadow(window);
  return FALSE;
}

}  // namespace

namespace gtk {

// Judges by whether the screen advertises this one hint. A window manager that does not list it
// counts as none, and so does a screen that is not X11.
bool HasWindowManager(GtkWidget* widget) {
  GdkScreen* screen = gtk_widget_get_screen(widget);
  return GDK_IS_X11_SCREEN(screen) &&
         gdk_x11_screen_supports_net_wm_hint(screen,
                                             gdk_atom_intern_static_string("_NET_WM_STATE_HIDDEN"));
}

// The window manager moved the window (a move handed to it, say): its rectangle follows.
gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
  WindowObject* window = Find(HandleFrom(data));
  GdkWindow* gdkWindow = gtk_widget_get_window(widget);
  // With no window manager the rectangle last set by the program stands.
  if (!IsClassTopLevel(window) || gdkWindow == nullptr || !HasWindowManager(widget)) return FALSE;
  int x = 0, y = 0;
  gdk_window_get_origin(gdkWindow, &x, &y);
  // Only the position is taken over; the size stays as the program set it. A rectangle of
  // 100,100,500,400 whose window is now at 30,40 becomes 30,40,430,340.
  window->rect = Rect{x, y, x + window->rect.Width(), y + window->rect.Height()};
  return FALSE;
}

Window CreateChildWindow(Window parentHandle, GtkWidget* widget, int x, int y, int width,
                         int height, bool visible) {
  AssertMainThread("CreateChildWindow");
  WindowObject* parent = Find(parentHandle);
  if (!IsClassWindow(parent) || widget == nullptr) return NO_WINDOW;
  auto child = std::make_unique<WindowObject>();
  child->handle = NextHandle();
  child->kind = core::WindowKind::NativeChild;
  child->widget = widget;
  child->parent = parentHandle;
  child->style = WS_CHILD | (visible ? WS_VISIBLE : 0);
  child->rect = Rect{x, y, x + width, y + height};
  gtk_widget_set_size_request(widget, width, height);
  gtk_fixed_put(GTK_FIXED(parent->fixed), widget, x, y);
  gtk_widget_set_visible(widget, visible);
  g_signal_connect(widget, "destroy", G_CALLBACK(OnChildDestroyed), HandleData(child->handle));
  gtk_widget_add_events(widget, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
  g_signal_connect(widget, "enter-notify-event", G_CALLBACK(OnPointerCrossing), nullptr);
  g_signal_connect(widget, "leave-notify-event", G_CALLBACK(OnPointerCrossing), nullptr);
  const Window handle = Register(std::move(child));
  UpdateKeyShape(parent);
  return handle;
}

}  // namespace gtk

// Must run before the other window calls. The main thread is recorded first because
// AssertMainThread checks against it, and the default screen exists only once GTK has opened the
// display.
bool InitializePlatform() {
  RecordMainThread();
  // GDK chooses its backend while opening the display, so the restriction has to come before
  // gtk_init_check.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "velk-launcher: cannot open an X11 display (DISPLAY=%s)\n",
                 display != nullptr ? display : "");
    return false;
  }
  gtk::LoadFirstUseParts();
  g_signal_connect(gdk_screen_get_default(), "composited-changed", G_CALLBACK(OnCompositedChanged),
                   nullptr);
  return true;
}

void PrepareWindowCreation() {
  AssertMainThread("PrepareWindowCreation");
  // The settings object loads the theme as it is made: the first widget would make it.
  gtk_settings_get_default();
}

bool RegisterWindowClass(const WindowClass& windowClass) {
  AssertMainThread("RegisterWindowClass");
  auto entry = std::make_unique<ClassInfo>();
  entry->definition = windowClass;
  ClassInfo* info = entry.get();
  if (!core::RegisterClass(std::move(entry))) return false;
  for (const auto* images : {&windowClass.smallIcon, &windowClass.largeIcon}) {
    for (const std::vector<std::uint8_t>& bytes : *images) {
      if (bytes.empty()) continue;
      GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
      if (gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr) &&
          gdk_pixbuf_loader_close(loader, nullptr)) {
        info->icons =
            g_list_append(info->icons, g_object_ref(gdk_pixbuf_loader_get_pixbuf(loader)));
      } else {
        gdk_pixbuf_loader_close(loader, nullptr);
        std::fprintf(stderr, "velk-launcher: icon of window class %s is not a valid image\n",
                     windowClass.name.c_str());
      }
      g_object_unref(loader);
    }
  }
  return true;
}

Window CreateTopLevelWindow(const std::string& className, const std::string& title,
                            std::uint32_t style, int x, int y, int width, int height,
                            Window owner) {
  AssertMainThread("CreateTopLevelWindow");
  auto* info = static_cast<ClassInfo*>(core::FindClass(className));
  if (info == nullptr || width < 0 || height < 0) return NO_WINDOW;

  auto window = std::make_unique<WindowObject>();
  window->handle = NextHandle();
  window->kind = core::WindowKind::TopLevel;
  window->windowClass = info;
  window->style = style;
  window->rect = Rect{x, y, x + width, y + height};

  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window->widget = widget;
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget))) {
    gtk_widget_set_visual(widget, rgba);
  }
  gtk_widget_set_app_paintable(widget, TRUE);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_window_set_wmclass(GTK_WINDOW(widget), className.c_str(), className.c_str());
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_window_set_title(GTK_WINDOW(widget), title.c_str());
  gtk_window_set_decorated(GTK_WINDOW(widget), (style & WS_CAPTION) != 0);
  gtk_window_set_resizable(GTK_WINDOW(widget), FALSE);
  if (info->icons != nullptr) gtk_window_set_icon_list(GTK_WINDOW(widget), info->icons);
  if (WindowObject* ownerWindow = Find(owner)) {
    window->owner = owner;
    gtk_window_set_transient_for(GTK_WINDOW(widget), GTK_WINDOW(ownerWindow->widget));
  }
  gtk_window_move(GTK_WINDOW(widget), x, y);

  window->fixed = gtk_fixed_new();
  gtk_widget_set_size_request(window->fixed, width, height);
  gtk_container_add(GTK_CONTAINER(widget), window->fixed);
  gtk_widget_show(window->fixed);

  gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                    GDK_POINTER_MOTION_MASK | GDK_ENTER_NOTIFY_MASK |
                                    GDK_LEAVE_NOTIFY_MASK | GDK_FOCUS_CHANGE_MASK |
                                    GDK_STRUCTURE_MASK | GDK_KEY_PRESS_MASK);
  const gpointer data = HandleData(window->handle);
  g_signal_connect(widget, "draw", G_CALLBACK(OnDraw), data);
  g_signal_connect(widget, "button-press-event", G_CALLBACK(OnButtonPress), data);
  g_signal_connect(widget, "button-release-event", G_CALLBACK(OnButtonRelease), data);
  g_signal_connect(widget, "motion-notify-event", G_CALLBACK(OnMotion), data);
  g_signal_connect(widget, "enter-notify-event", G_CALLBACK(OnPointerCrossing), data);
  g_signal_connect(widget, "leave-notify-event", G_CALLBACK(OnPointerCrossing), data);
  g_signal_connect(widget, "key-press-event", G_CALLBACK(OnKeyPress), data);
  g_signal_connect(widget, "focus-in-event", G_CALLBACK(OnFocusIn), data);
  g_signal_connect(widget, "delete-event", G_CALLBACK(OnDelete), data);
  g_signal_connect(widget, "window-state-event", G_CALLBACK(OnWindowState), data);
  g_signal_connect(widget, "realize", G_CALLBACK(OnRealize), data);
  g_signal_connect(widget, "map-event", G_CALLBACK(OnMapEvent), data);
  g_signal_connect(widget, "map-event", G_CALLBACK(OnMapped), data);
  g_signal_connect(widget, "configure-event", G_CALLBACK(OnConfigure), data);

  return core::RegisterAndCreate(std::move(window));
}

Window CreateChildWindow(const std::string& className, const std::string& title,
                         std::uint32_t style, int x, int y, int width, int height,
                         Window parentHandle) {
  AssertMainThread("CreateChildWindow");
  core::ClassEntry* windowClass = core::FindClass(className);
  WindowObject* parent = Find(parentHandle);
  if (windowClass == nullptr || !IsClassWindow(parent) || parent->fixed == nullptr || width < 0 ||
      height < 0) {
    return NO_WINDOW;
  }
  auto window = std::make_unique<WindowObject>();
  window->handle = NextHandle();
  window->kind = core::WindowKind::Child;
  window->windowClass = windowClass;
  window->style = style;
  window->parent = parentHandle;
  window->rect = Rect{x, y, x + width, y + height};
  // The title names the window to the launcher only: a child has no caption on the desktop.
  static_cast<void>(title);

  GtkWidget* fixed = gtk_fixed_new();
  window->widget = fixed;
  window->fixed = fixed;
  gtk_widget_set_size_request(fixed, width, height);
  gtk_fixed_put(GTK_FIXED(parent->fixed), fixed, x, y);
  gtk_widget_set_visible(fixed, (style & WS_VISIBLE) != 0);
  g_signal_connect(fixed, "draw", G_CALLBACK(OnChildDraw), HandleData(window->handle));

  return core::RegisterAndCreate(std::move(window));
}

void DestroyWindow(Window handle) {
  AssertMainThread("DestroyWindow");
  core::DestroyWindowTree(handle);
}

// Only WS_CAPTION has an effect on the widget, as the window's decoration. Changing WS_VISIBLE
// here alters the stored style but neither shows nor hides the window.
void SetWindowStyle(Window handle, std::uint32_t style) {
  AssertMainThread("SetWindowStyle");
  WindowObject* window = Find(handle);
  if (window == nullptr) return;
  window->style = style;
  if (IsClassTopLevel(window)) {
    gtk_window_set_decorated(GTK_WINDOW(window->widget), (style & WS_CAPTION) != 0);
  }
}

void SetWindowExStyle(Window handle, std::uint32_t exStyle) {
  AssertMainThread("SetWindowExStyle");
  WindowObject* window = Find(handle);
  if (!IsClassWindow(window)) return;
  const bool becomesLayered =
      (exStyle & WS_EX_LAYERED) != 0 && (window->exStyle & WS_EX_LAYERED) == 0;
  window->exStyle = exStyle;
  // A child window is never in the taskbar or the pager: it is not a window of the desktop's.
  if (!IsClassTopLevel(window)) return;
  const gboolean tool = (exStyle & WS_EX_TOOLWINDOW) != 0;
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window->widget), tool);
  gtk_window_set_skip_pager_hint(GTK_WINDOW(window->widget), tool);
  // A layered window shows nothing until its first image is pushed.
  if (becomesLayered && window->layeredImage == nullptr) ApplyLayeredShapes(window);
  if (becomesLayered) DeclineCompositorShadow(window);
}

void ShowWindow(Window handle, ShowCommand command) {
  AssertMainThread("ShowWindow");
  WindowObject* window = Find(handle);
  if (window == nullptr) return;
  GtkWidget* widget = window->widget;
  if (!IsClassWindow(window)) {
    gtk_widget_set_visible(widget,
                           command != ShowCommand::Hide && command != ShowCommand::Minimize);
    UpdateKeyShape(Find(window->parent));
    return;
  }
  if (IsClassChild(window)) {
    const bool visible = command != ShowCommand::Hide && command != ShowCommand::Minimize;
    gtk_widget_set_visible(widget, visible);
    // The keyboard focus of a top-level window that has none yet goes to the child's first
    // focusable descendant, the browser say, as it would when the top-level itself first shows.
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    if (visible && GTK_IS_WINDOW(top) && gtk_window_get_focus(GTK_WINDOW(top)) == nullptr) {
      gtk_widget_child_focus(widget, GTK_DIR_TAB_FORWARD);
    }
    return;
  }
  switch (command) {
    case ShowCommand::Hide:
      gtk_widget_hide(widget);
      break;
    case ShowCommand::Show:
    case ShowCommand::ShowNormal:
    case ShowCommand::ShowMaximized:
      // Whichever way it shows, a minimised window is restored, and its owned windows with it.
      if (window->iconic) {
        gtk_window_deiconify(GTK_WINDOW(widget));
        core::RestoreOwnedWindows(window);
      }
      if (command == ShowCommand::ShowMaximized) gtk_window_maximize(GTK_WINDOW(widget));
      gtk_widget_show(widget);
      RaiseOwnedWindows(window);
      break;
    case ShowCommand::Minimize:
      // With no window manager nobody iconifies, so the window hides itself instead; its owned
      // windows hide with it either way.
      core::HideOwnedWindows(window);
      if (HasWindowManager(widget)) {
        gtk_window_iconify(GTK_WINDOW(widget));
      } else {
        gtk_widget_hide(widget);
      }
      break;
  }
}

bool IsWindowVisible(Window handle) {
  return core::IsShownWithParents(Find(handle));
}

bool IsIconic(Window handle) {
  WindowObject* window = Find(handle);
  return window != nullptr && window->iconic;
}

Rect GetWindowRect(Window handle) {
  WindowObject* window = Find(handle);
  if (window == nullptr) return Rect{};
  if (IsAdopted(window)) {
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(GTK_WINDOW(window->widget), &x, &y);
    gtk_window_get_size(GTK_WINDOW(window->widget), &width, &height);
    return Rect{x, y, x + width, y + height};
  }
  return core::ScreenRect(window);
}

void MoveWindow(Window handle, int x, int y, int width, int height) {
  AssertMainThread("MoveWindow");
  WindowObject* window = Find(handle);
  if (window == nullptr || width < 0 || height < 0) return;
  window->rect = Rect{x, y, x + width, y + height};
  if (IsClassTopLevel(window)) {
    gtk_window_move(GTK_WINDOW(window->widget), x, y);
    gtk_widget_set_size_request(window->fixed, width, height);
    gtk_window_resize(GTK_WINDOW(window->widget), width > 0 ? width : 1, height > 0 ? height : 1);
    return;
  }
  if (IsAdopted(window)) {
    gtk_window_move(GTK_WINDOW(window->widget), x, y);
    gtk_window_resize(GTK_WINDOW(window->widget), width > 0 ? width : 1, height > 0 ? height : 1);
    return;
  }
  WindowObject* parent = Find(window->parent);
  gtk_fixed_move(GTK_FIXED(parent->fixed), window->widget, x, y);
  gtk_widget_set_size_request(window->widget, width, height);
  UpdateKeyShape(parent);
}

// Falls back to the first monitor when none is marked primary, and to a default Point when there
// is none at all. The size is in GDK's application pixels: a 3840 by 2160 monitor at scale 2 gives
// 1920 by 1080.
Point GetPrimaryScreenSize() {
  AssertMainThread("GetPrimaryScreenSize");
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return Point{};
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  return Point{geometry.width, geometry.height};
}

int GetDisplayScale() {
  AssertMainThread("GetDisplayScale");
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  const int scale = monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1;
  // The result is at least 1, so callers can multiply or divide by it.
  return scale > 0 ? scale : 1;
}
}  // namespace platform
