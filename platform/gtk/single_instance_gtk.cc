// One launcher per identity, through GIO's unique applications: the first process owns the
// identity's name on the session bus, and a later start of the same identity asks that owner to
// activate itself and ends.

#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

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

// How long the bus and the running launcher may take to answer the calls below.
constexpr int CALL_TIMEOUT_MS = 2000;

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

// The process that owns `name` on the bus; 0 when nobody does, or the bus does not say.
guint32 OwnerProcess(GDBusConnection* bus, const std::string& name) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "GetConnectionUnixProcessID", g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr, nullptr);
  if (reply == nullptr) return 0;
  guint32 pid = 0;
  g_variant_get(reply, "(u)", &pid);
  g_variant_unref(reply);
  return pid;
}

// The program a process runs, as the kernel names it (a replaced file keeps its old path), with
// control characters shown as "?"; empty when it cannot be read.
std::string ProgramOf(const std::string& process) {
  g_autofree char* target = g_file_read_link(("/proc/" + process + "/exe").c_str(), nullptr);
  if (target == nullptr) return "";
  std::string path = target;
  constexpr std::string_view DELETED = " (deleted)";
  if (path.size() > DELETED.size() && path.ends_with(DELETED)) {
    path.resize(path.size() - DELETED.size());
  }
  // A program's path may hold anything; the line about it stays one line.
  for (char& c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return path;
}

// Asks the running launcher to come to the front, and waits for its answer; false, with one
// line, when it does not answer in time.
bool ActivateRunningLauncher(GDBusConnection* bus, const std::string& identity) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, identity.c_str(), ApplicationObjectPath(identity).c_str(), "org.gtk.Application",
      "Activate",
      g_variant_new("(@a{sv})", g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
      G_VARIANT_TYPE_UNIT, G_DBUS_CALL_FLAGS_NO_AUTO_START, CALL_TIMEOUT_MS, nullptr, &error);
  if (reply != nullptr) {
    g_variant_unref(reply);
    return true;
  }
  std::fprintf(stderr,
               "velk-launcher: the running launcher does not answer on the session bus (%s); "
               "this launcher runs alone\n",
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
  GDBusConnection* session = gtk::SessionBus(&failure);
  if (session == nullptr) {
    std::fprintf(stderr,
                 "velk-launcher: no session bus (%s); this launcher runs alone and a second start "
                 "is not recognised\n",
                 failure.c_str());
    return true;
  }
  // Only a launcher from this same executable is the running launcher: GApplication would hand
  // the start to whatever holds the name, and wait for its answers without a bound.
  if (const guint32 owner = OwnerProcess(session, identity); owner != 0) {
    const std::string program = ProgramOf(std::to_string(owner));
    if (!program.empty() && program != ProgramOf("self")) {
      std::fprintf(stderr,
                   "velk-launcher: the launcher's name on the session bus, %s, is held by another "
                   "program (process %u, %s); this launcher runs alone\n",
                   identity.c_str(), owner, program.c_str());
      return true;
    }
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
    // A running launcher that does not answer is no launcher to the player; this start runs on
    // its own rather than end without a word.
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
