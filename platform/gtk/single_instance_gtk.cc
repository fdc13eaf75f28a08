// One launcher per identity, through GIO's unique applications: the first process owns the
// identity's name on the session bus, and a later start of the same identity asks that owner to
// activate itself and ends.

#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <memory>

#include "platform/gtk/native_window.h"
#include "platform/gtk/session_bus.h"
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

// How long the running launcher may take to answer a later start's activation.
constexpr int ACTIVATION_TIMEOUT_MS = 2000;

// The object path GApplication gives an application id: its dots become slashes and its dashes
// underscores.
std::string ApplicationObjectPath(const std::string& identity) {
  std::string path = "/" + identity;
  for (char& c : path) {
    if (c == '.') c = '/';
    if (c == '-') c = '_';
  }
  return path;
}

// The process that owns `name` on the bus, for the line about it; 0 when the bus does not say.
guint32 OwnerProcess(GDBusConnection* bus, const std::string& name) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "GetConnectionUnixProcessID", g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, ACTIVATION_TIMEOUT_MS, nullptr, nullptr);
  if (reply == nullptr) return 0;
  guint32 pid = 0;
  g_variant_get(reply, "(u)", &pid);
  g_variant_unref(reply);
  return pid;
}

// Asks the launcher that owns the identity's name to come to the front, and waits for its
// answer; false, with one line, when the owner does not answer as a launcher does (another
// program holds the name, or the owner hangs).
bool ActivateRunningLauncher(GDBusConnection* bus, const std::string& identity) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, identity.c_str(), ApplicationObjectPath(identity).c_str(), "org.gtk.Application",
      "Activate",
      g_variant_new("(@a{sv})", g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
      G_VARIANT_TYPE_UNIT, G_DBUS_CALL_FLAGS_NO_AUTO_START, ACTIVATION_TIMEOUT_MS, nullptr, &error);
  if (reply != nullptr) {
    g_variant_unref(reply);
    return true;
  }
  const guint32 owner = OwnerProcess(bus, identity);
  std::fprintf(stderr,
               "velk-launcher: the launcher's name on the session bus, %s, is held by %s (process "
               "%u) that does not answer as a launcher (%s); this launcher runs alone\n",
               identity.c_str(), owner != 0 ? "another program" : "a program", owner,
               error != nullptr ? error->message : "unknown error");
  g_clear_error(&error);
  return false;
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
  // GApplication's registration connects to the bus with no bound on the handshake; connected
  // here first, within a bound, it finds the connection made.
  std::string failure;
  if (gtk::SessionBus(&failure) == nullptr) {
    std::fprintf(stderr,
                 "velk-launcher: no session bus (%s); this launcher runs alone and a second start "
                 "is not recognised\n",
                 failure.c_str());
    return true;
  }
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
    // The running launcher answers its activation; anything else holding the name does not, and
    // then this start runs on its own rather than end without a word.
    return !ActivateRunningLauncher(bus, identity);
  }
  g_signal_connect(application.get(), "activate", G_CALLBACK(OnActivate), nullptr);
  g_claim = application.release();
  return true;
}

void SetInstanceWindow(Window window) {
  g_instanceWindow = window;
}

}  // namespace platform
