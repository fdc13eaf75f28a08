// One launcher per identity, through GIO's unique applications: the first process owns the
// identity's name on the session bus, and a later start of the same identity asks that owner to
// activate itself and ends.

#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <memory>

#include "platform/gtk/native_window.h"
#include "platform/platform.h"

namespace platform {
namespace {

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using ApplicationHolder = std::unique_ptr<GApplication, ObjectUnref>;

// The claim of the running launcher. It is held for the whole process: its bus name goes away
// with the process's bus connection, and its one signal handler touches only main-thread state
// that lives as long.
GApplication* g_claim = nullptr;
Window g_instanceWindow = NO_WINDOW;

// Presenting with the X server's current time counts as a request of the player's: they have
// just started the launcher again. A window manager's focus-stealing rules would hold back a
// request without a time.
void BringToFront(Window window) {
  ShowWindow(window, ShowCommand::ShowNormal);
  GtkWidget* widget = gtk::GetNativeWidget(window);
  if (widget == nullptr || !GTK_IS_WINDOW(widget)) return;
  guint32 timestamp = GDK_CURRENT_TIME;
  GdkWindow* gdkWindow = gtk_widget_get_window(widget);
  if (gdkWindow != nullptr && GDK_IS_X11_WINDOW(gdkWindow)) {
    timestamp = gdk_x11_get_server_time(gdkWindow);
  }
  gtk_window_present_with_time(GTK_WINDOW(widget), timestamp);
}

// A later start asked the running launcher to activate.
void OnActivate(GApplication*, gpointer) {
  if (g_instanceWindow != NO_WINDOW && IsWindow(g_instanceWindow)) BringToFront(g_instanceWindow);
}

}  // namespace

bool ClaimOnlyInstance(const std::string& identity) {
  if (g_claim != nullptr) return true;
  if (!g_application_id_is_valid(identity.c_str())) {
    std::fprintf(stderr,
                 "velk-launcher: %s cannot name a launcher on the session bus; this launcher runs "
                 "alone\n",
                 identity.c_str());
    return true;
  }
#if GLIB_CHECK_VERSION(2, 74, 0)
  constexpr GApplicationFlags FLAGS = G_APPLICATION_DEFAULT_FLAGS;
#else
  constexpr GApplicationFlags FLAGS = G_APPLICATION_FLAGS_NONE;
#endif
  ApplicationHolder application(g_application_new(identity.c_str(), FLAGS));
  GError* error = nullptr;
  if (!g_application_register(application.get(), nullptr, &error)) {
    std::fprintf(stderr,
                 "velk-launcher: the launcher's name on the session bus cannot be claimed (%s); "
                 "this launcher runs alone\n",
                 error != nullptr ? error->message : "unknown error");
    g_clear_error(&error);
    return true;
  }
  GDBusConnection* bus = g_application_get_dbus_connection(application.get());
  if (bus == nullptr) {
    std::fputs(
        "velk-launcher: no session bus; this launcher runs alone and a second start is "
        "not recognised\n",
        stderr);
    return true;
  }
  if (g_application_get_is_remote(application.get())) {
    // The request must leave before the process does.
    g_application_activate(application.get());
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    return false;
  }
  g_signal_connect(application.get(), "activate", G_CALLBACK(OnActivate), nullptr);
  g_claim = application.release();
  return true;
}

void SetInstanceWindow(Window window) {
  g_instanceWindow = window;
}

}  // namespace platform
