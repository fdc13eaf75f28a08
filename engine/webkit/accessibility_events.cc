#include "engine/webkit/accessibility_events.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine_webkit {
namespace {

constexpr int CALL_TIMEOUT_MS = 250;

// The kinds of event that screen readers listen for; each stands for every event of its kind.
constexpr const char* EVENT_KINDS[] = {"object:", "window:", "focus:", "document:"};

// The connection that holds the registrations; the registry drops them when it closes.
GDBusConnection* g_registryConnection = nullptr;

void Report(const char* what, GError* error) {
  std::fprintf(stderr,
               "velk-launcher: screen readers started later may not hear the page: %s%s%s\n", what,
               error != nullptr ? ": " : "", error != nullptr ? error->message : "");
  g_clear_error(&error);
}

// GTK's own test for whether the process joins the accessibility bus at all.
bool StaysOffTheBus() {
  const char* noBridge = std::getenv("NO_AT_BRIDGE");
  return noBridge != nullptr && std::strcmp(noBridge, "1") == 0;
}

}  // namespace

void ListenForAccessibilityEvents() {
  static bool done = false;
  if (done) return;
  done = true;
  if (StaysOffTheBus()) return;

  GError* error = nullptr;
  GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (session == nullptr) {
    g_clear_error(&error);
    return;
  }
  // GTK has already asked for the bus, which started it where it can be started at all; so it is
  // not started again here.
  GVariant* reply = g_dbus_connection_call_sync(
      session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
      G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, CALL_TIMEOUT_MS, nullptr, &error);
  g_object_unref(session);
  if (reply == nullptr) {
    // No accessibility bus on this desktop: nobody to hear anything.
    g_clear_error(&error);
    return;
  }
  const char* address = nullptr;
  g_variant_get(reply, "(&s)", &address);
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_variant_unref(reply);
  if (connection == nullptr) {
    Report("cannot reach the accessibility bus", error);
    return;
  }
  for (const char* kind : EVENT_KINDS) {
    GVariant* registered = g_dbus_connection_call_sync(
        connection, "org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
        "org.a11y.atspi.Registry", "RegisterEvent",
        g_variant_new("(s@ass)", kind, g_variant_new_strv(nullptr, 0), ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr, &error);
    if (registered == nullptr) {
      Report("the accessibility registry did not answer", error);
      g_object_unref(connection);
      return;
    }
    g_variant_unref(registered);
  }
  g_registryConnection = connection;
}

void LeaveFocusAnnouncementsToPage(WebKitWebView* view) {
  if (StaysOffTheBus()) return;
  atk_object_set_role(gtk_widget_get_accessible(GTK_WIDGET(view)), ATK_ROLE_REDUNDANT_OBJECT);
}

}  // namespace engine_webkit
