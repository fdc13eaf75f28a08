// The contract tests' view of the desktop backend on a real X server: the pixels the server
// shows, and GTK's own keyboard focus.

// GoogleTest comes first: Xlib's macros (None, Bool, Status) would break its headers.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "platform/gtk/native_window.h"
#include "tests/platform_contract/contract_desktop.h"
#include "tests/platform_contract/contract_harness.h"

namespace contract {

using namespace platform;

namespace {

// Runs the main context until `done` holds; false when it did not within five seconds.
template <typename Done>
bool RunUntil(Done done) {
  const gint64 deadline = g_get_monotonic_time() + 5 * G_TIME_SPAN_SECOND;
  while (!done()) {
    if (g_get_monotonic_time() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

struct FrameWatch {
  bool drawn = false;
  bool painted = false;
};

gboolean OnDrawn(GtkWidget*, cairo_t*, gpointer data) {
  static_cast<FrameWatch*>(data)->drawn = true;
  return FALSE;
}

// The frame's drawing has reached the window once the paint phase that drew it is over.
void OnAfterPaint(GdkFrameClock*, gpointer data) {
  auto* watch = static_cast<FrameWatch*>(data);
  if (watch->drawn) watch->painted = true;
}

}  // namespace

void StartDesktop() {
  ASSERT_TRUE(InitializePlatform());
  // The root window takes a colour of its own, so what shows through a window can be told.
  ::Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  XSetWindowBackground(display, DefaultRootWindow(display), DESKTOP_COLOR);
  XClearWindow(display, DefaultRootWindow(display));
  XSync(display, False);
  MakeHarnessWindow();
}

void DeliverPostedMessages() {
  ASSERT_TRUE(PostHarnessMark());
  EXPECT_TRUE(RunUntil([] { return HarnessMarkDelivered() || gtk::QuitMessageArrived(); }))
      << "the posted messages were not delivered";
}

namespace {

bool WaitUntilViewable(GtkWidget* widget) {
  return RunUntil([widget] {
    GdkWindow* gdkWindow = gtk_widget_get_window(widget);
    return gdkWindow != nullptr && gdk_window_is_viewable(gdkWindow);
  });
}

}  // namespace

void ShowAndWait(Window topLevel) {
  ShowWindow(topLevel, ShowCommand::Show);
  GtkWidget* widget = gtk::GetNativeWidget(topLevel);
  ASSERT_NE(widget, nullptr);
  EXPECT_TRUE(WaitUntilViewable(widget)) << "the window never showed";
}

Color ShownColorAt(Window topLevel, Point at) {
  GtkWidget* widget = gtk::GetNativeWidget(topLevel);
  if (widget == nullptr || !IsWindowVisible(topLevel)) return DESKTOP_COLOR;
  EXPECT_TRUE(WaitUntilViewable(widget)) << "the window never showed";
  GdkWindow* gdkWindow = gtk_widget_get_window(widget);
  if (gdkWindow == nullptr) return DESKTOP_COLOR;
  FrameWatch watch;
  const gulong drawHandler = g_signal_connect_after(widget, "draw", G_CALLBACK(OnDrawn), &watch);
  GdkFrameClock* clock = gdk_window_get_frame_clock(gdkWindow);
  const gulong paintHandler =
      g_signal_connect(clock, "after-paint", G_CALLBACK(OnAfterPaint), &watch);
  gtk_widget_queue_draw(widget);
  EXPECT_TRUE(RunUntil([&watch] { return watch.painted; })) << "the window never drew";
  g_signal_handler_disconnect(clock, paintHandler);
  g_signal_handler_disconnect(widget, drawHandler);
  gdk_display_sync(gdk_display_get_default());

  const Rect screen = GetWindowRect(topLevel);
  GdkPixbuf* pixel = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), screen.left + at.x,
                                                screen.top + at.y, 1, 1);
  if (pixel == nullptr) return DESKTOP_COLOR;
  const guchar* rgb = gdk_pixbuf_read_pixels(pixel);
  const Color color = (static_cast<Color>(rgb[0]) << 16) | (static_cast<Color>(rgb[1]) << 8) |
                      static_cast<Color>(rgb[2]);
  g_object_unref(pixel);
  return color;
}

Window CreateNativeChildWindow(Window parent, Rect rect, bool visible) {
  return gtk::CreateChildWindow(parent, gtk_entry_new(), rect.left, rect.top, rect.Width(),
                                rect.Height(), visible);
}

Window KeyboardFocus(Window topLevel) {
  GtkWidget* top = gtk::GetNativeWidget(topLevel);
  if (top == nullptr || !GTK_IS_WINDOW(top)) return NO_WINDOW;
  for (GtkWidget* widget = gtk_window_get_focus(GTK_WINDOW(top));
       widget != nullptr && widget != top; widget = gtk_widget_get_parent(widget)) {
    const Window child = gtk::FindChildWindow(widget);
    if (child != NO_WINDOW) return child;
  }
  return NO_WINDOW;
}

}  // namespace contract
