#include "platform/gtk/session_bus.h"

#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace platform::gtk {
namespace {

// The wait for the asynchronous connection. It is kept on the heap and let go of on a timeout:
// the connection's answer may still come, into a context that nobody iterates any more.
struct BusWait {
  GDBusConnection* bus = nullptr;
  GError* error = nullptr;
  bool done = false;
};

void OnProbeReady(GObject*, GAsyncResult* result, gpointer data) {
  auto* wait = static_cast<BusWait*>(data);
  wait->bus = g_dbus_connection_new_for_address_finish(result, &wait->error);
  wait->done = true;
}

gboolean OnBoundPassed(gpointer data) {
  *static_cast<bool*>(data) = true;
  return G_SOURCE_REMOVE;
}

bool g_asked = false;
GDBusConnection* g_bus = nullptr;
std::string g_failure;

// An address where no bus is: given to the process's environment after a bus that did not
// answer, every later connection in the process (GTK's portals, GIO, WebKit and the processes it
// starts) fails at once instead of waiting on that bus in its turn. The socket's folder must
// exist (WebKit's sandbox binds it for its bus proxy), and only this user may create anything in
// it, so no other user can put a bus of theirs there: the user's runtime folder, or else a new
// private folder.
std::string NoBusAddress() {
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  std::string folder;
  GStatBuf status{};
  if (runtime != nullptr && runtime[0] == '/' && g_stat(runtime, &status) == 0 &&
      S_ISDIR(status.st_mode) && status.st_uid == getuid() && (status.st_mode & 0077) == 0) {
    folder = runtime;
  } else if (char* made = g_dir_make_tmp("velk-launcher-XXXXXX", nullptr)) {
    folder = made;
    g_free(made);
  } else {
    return "unix:path=/nonexistent";
  }
  return "unix:path=" + folder + "/velk-launcher-no-session-bus";
}

// Makes a connection of its own to the bus, with its handshake, waiting at most the bound; then
// GDBus's shared one, which the bus has just shown it answers. The probe is a connection of its
// own so that, should the bus not answer, GDBus's shared connection is not left waiting for it.
// The answer comes in a context of its own, so nothing else of the launcher's main loop runs
// during the wait.
GDBusConnection* Connect(std::string& failure) {
  GError* error = nullptr;
  g_autofree char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (address == nullptr) {
    failure = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return nullptr;
  }
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  auto* wait = new BusWait;
  g_dbus_connection_new_for_address(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, OnProbeReady, wait);
  bool passed = false;
  GSource* timer = g_timeout_source_new(static_cast<guint>(SESSION_BUS_BOUND.count()));
  g_source_set_callback(timer, OnBoundPassed, &passed, nullptr);
  g_source_attach(timer, context);
  while (!wait->done && !passed) g_main_context_iteration(context, TRUE);
  g_source_destroy(timer);
  g_source_unref(timer);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  if (!wait->done) {
    // `wait` stays behind for an answer that may yet come; it is a few bytes, once.
    failure = "the session bus does not answer";
    g_setenv("DBUS_SESSION_BUS_ADDRESS", NoBusAddress().c_str(), TRUE);
    return nullptr;
  }
  std::unique_ptr<BusWait> owned(wait);
  if (owned->bus == nullptr) {
    failure = owned->error != nullptr ? owned->error->message : "unknown error";
    g_clear_error(&owned->error);
    return nullptr;
  }
  g_object_unref(owned->bus);
  GDBusConnection* shared = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (shared == nullptr) {
    failure = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
  }
  return shared;
}

}  // namespace

GDBusConnection* SessionBus(std::string* failure) {
  if (!g_asked) {
    g_asked = true;
    g_bus = Connect(g_failure);
  }
  if (g_bus == nullptr && failure != nullptr) *failure = g_failure;
  return g_bus;
}

}  // namespace platform::gtk
