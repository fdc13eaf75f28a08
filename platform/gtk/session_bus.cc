#include "platform/gtk/session_bus.h"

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

void OnBusReady(GObject*, GAsyncResult* result, gpointer data) {
  auto* wait = static_cast<BusWait*>(data);
  wait->bus = g_bus_get_finish(result, &wait->error);
  wait->done = true;
}

gboolean OnBoundPassed(gpointer data) {
  *static_cast<bool*>(data) = true;
  return G_SOURCE_REMOVE;
}

bool g_asked = false;
GDBusConnection* g_bus = nullptr;
std::string g_failure;

// Connects, waiting at most the bound. The answer comes in a context of its own, so nothing else
// of the launcher's main loop runs during the wait.
GDBusConnection* Connect(std::string& failure) {
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  auto* wait = new BusWait;
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, OnBusReady, wait);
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
    return nullptr;
  }
  std::unique_ptr<BusWait> owned(wait);
  if (owned->bus == nullptr) {
    failure = owned->error != nullptr ? owned->error->message : "unknown error";
    g_clear_error(&owned->error);
  }
  return owned->bus;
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
