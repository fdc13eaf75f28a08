/*
 * Answers desktop notification calls on the session bus and records each accepted notice for a
 * test to read. The constructor connects, registers the object and claims the name on the test's
 * thread, then leaves the main context to a worker thread, where OnMethodCall runs. The test's
 * methods and that handler share the notices and two switches under one mutex. InvokeAction goes
 * the other way, sending a signal from the calling thread.
 */
#include "tests/gui/notification_server.h"

#include <gtest/gtest.h>

#include <chrono>

namespace gui {
namespace {

// GDBus checks a call's method and argument types against this before OnMethodCall sees it, so the
// handler unpacks without checks of its own. Notify's arguments must stay in step with the format
// string there.
constexpr const char* INTROSPECTION = R"xml(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>)xml";

}  // namespace

NotificationServer::NotificationServer() {
  // A connection and a loop of the server's own, so its calls are answered whatever the test's
  // thread is doing.
  context = g_main_context_new();
  loop = g_main_loop_new(context, FALSE);
  // GDBus delivers an object's calls in the context that is the thread's default at registration,
  // so the push comes first.
  g_main_context_push_thread_default(context);
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (address != nullptr) {
    // Unlike the connection g_bus_get_sync shares across the process, this one can be closed by
    // the destructor.
    connection = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
  }
  if (connection != nullptr) {
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(INTROSPECTION, nullptr);
    static const GDBusInterfaceVTable vtable = {OnMethodCall, nullptr, nullptr, {}};
    // Registered before the name is claimed, so a call sent to the name finds the object.
    g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications",
                                      node->interfaces[0], &vtable, this, nullptr, &error);
    g_dbus_node_info_unref(node);
    // Flag 4 asks not to be queued behind another owner. The bus replies 1 to the name's primary
    // owner, and the result stays 0 if the call fails, so one check covers both.
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    guint32 result = 0;
    if (reply != nullptr) {
      g_variant_get(reply, "(u)", &result);
      g_variant_unref(reply);
    }
    EXPECT_EQ(result, 1u) << "the notification service's name is not ours";
  }
  // Pushing a context also acquires it, so this thread must let go before the worker can push and
  // run it.
  g_main_context_pop_thread_default(context);
  EXPECT_NE(connection, nullptr) << "no session bus: "
                                 << (error != nullptr ? error->message : "unknown");
  g_clear_error(&error);
  worker = std::thread([this] {
    g_main_context_push_thread_default(context);
    g_main_loop_run(loop);
    g_main_context_pop_thread_default(context);
  });
}

NotificationServer::~NotificationServer() {
  g_main_loop_quit(loop);
  // After the join no handler can use this object, so the connection, loop and context can be
  // released.
  worker.join();
  if (connection != nullptr) {
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
  }
  g_main_loop_unref(loop);
  g_main_context_unref(context);
}

void NotificationServer::OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                      const gchar* method, GVariant* parameters,
                                      GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<NotificationServer*>(data);
  bool refusing = false;
  bool markup = false;
  {
    std::lock_guard<std::mutex> lock(self->mutex);
    refusing = self->refusing;
    markup = self->bodyMarkup;
  }
  if (g_strcmp0(method, "Notify") == 0 && refusing) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed",
                                               "the test's service refuses notices");
  } else if (g_strcmp0(method, "Notify") == 0) {
    const gchar* application = nullptr;
    const gchar* title = nullptr;
    const gchar* body = nullptr;
    GVariantIter* actions = nullptr;
    guint32 replaces = 0;
    const gchar* icon = nullptr;
    // The "&s" strings are borrowed from the parameters, hence the copies into Notice. The two
    // null pointers skip the hints and the timeout.
    g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &application, &replaces, &icon, &title, &body,
                  &actions, nullptr, nullptr);
    Notice notice;
    notice.application = application;
    notice.title = title;
    notice.body = body;
    const gchar* action = nullptr;
    while (g_variant_iter_next(actions, "&s", &action)) notice.actions.push_back(action);
    g_variant_iter_free(actions);
    {
      std::lock_guard<std::mutex> lock(self->mutex);
      // Clear leaves the counter alone: after notices 1 and 2 and a Clear, the next is 3. The
      // notice is stored before the reply, so a caller that has its id finds it recorded.
      notice.id = self->nextId++;
      self->notices.push_back(notice);
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", notice.id));
  } else if (g_strcmp0(method, "GetCapabilities") == 0) {
    // The length passed below, 2 or 3, decides whether the last entry, "body-markup", is
    // announced.
    const gchar* capabilities[] = {"actions", "body", "body-markup"};
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@as)", g_variant_new_strv(capabilities, markup ? 3 : 2)));
  } else if (g_strcmp0(method, "GetServerInformation") == 0) {
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(ssss)", "velk-test", "velk", "1", "1.2"));
  } else {
    // Of the methods described above only CloseNotification gets here; its reply is empty and the
    // notice stays recorded.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

std::vector<NotificationServer::Notice> NotificationServer::Notices() {
  std::lock_guard<std::mutex> lock(mutex);
  return notices;
}

// Polls every 50 ms through Notices, which takes the lock itself, so the lock must not be held
// here. At the deadline it returns what has come, which can be fewer than `count`.
std::vector<NotificationServer::Notice> NotificationServer::WaitForNotices(
    std::size_t count, int timeoutMilliseconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  while (Notices().size() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return Notices();
}

void NotificationServer::Clear() {
  std::lock_guard<std::mutex> lock(mutex);
  notices.clear();
}

void NotificationServer::SetRefusing(bool refuse) {
  std::lock_guard<std::mutex> lock(mutex);
  refusing = refuse;
}

void NotificationServer::SetBodyMarkup(bool markup) {
  std::lock_guard<std::mutex> lock(mutex);
  bodyMarkup = markup;
}

// With no destination the signal goes to every subscriber. The id is not checked against the
// notices. The flush waits until the signal is written out, not until a receiver has handled it.
void NotificationServer::InvokeAction(unsigned id, const std::string& key) {
  g_dbus_connection_emit_signal(connection, nullptr, "/org/freedesktop/Notifications",
                                "org.freedesktop.Notifications", "ActionInvoked",
                                g_variant_new("(us)", id, key.c_str()), nullptr);
  g_dbus_connection_flush_sync(connection, nullptr, nullptr);
}

}  // namespace gui
