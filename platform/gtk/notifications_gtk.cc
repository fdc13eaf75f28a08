// Desktop notices through the freedesktop.org notification service over GDBus, and folders opened
// through GIO's default handler. GIO's GNotification would need the launcher to be a
// GApplication; the service's own interface needs nothing but the session bus.

#include <gio/gio.h>

#include <cstdio>
#include <map>
#include <string>

#include "platform/desktop_notification.h"
#include "platform/gtk/session_bus.h"

namespace platform {
namespace {

constexpr const char* SERVICE = "org.freedesktop.Notifications";
constexpr const char* OBJECT_PATH = "/org/freedesktop/Notifications";
constexpr const char* INTERFACE = "org.freedesktop.Notifications";
constexpr const char* OPEN_FOLDER_ACTION = "open-folder";
// How long the service may take to answer before the notice is shown by the launcher instead.
constexpr int CALL_TIMEOUT_MS = 3000;

// The session bus, once asked for; null when the session has none. Main thread only.
GDBusConnection* g_bus = nullptr;
bool g_busAsked = false;
// The folder each shown notice offers to open, by the service's notice number.
std::map<guint32, std::string> g_folders;

struct PendingNotice {
  DesktopNotification notification;
  Window replyWindow;
  std::uint16_t undeliveredCommand;
  LPARAM tag;
};

void OnSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
              GVariant* parameters, gpointer) {
  if (g_strcmp0(signal, "ActionInvoked") == 0 &&
      g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    guint32 id = 0;
    const gchar* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    const auto found = g_folders.find(id);
    if (found != g_folders.end() &&
        (g_strcmp0(action, OPEN_FOLDER_ACTION) == 0 || g_strcmp0(action, "default") == 0)) {
      OpenFolder(found->second);
    }
  } else if (g_strcmp0(signal, "NotificationClosed") == 0 &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 id = 0;
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    g_folders.erase(id);
  }
}

GDBusConnection* SessionBus() {
  if (g_busAsked) return g_bus;
  g_busAsked = true;
  std::string failure;
  g_bus = gtk::SessionBus(&failure);
  if (g_bus == nullptr) {
    std::fprintf(stderr, "velk-launcher: no session bus for desktop notices: %s\n",
                 failure.c_str());
    return nullptr;
  }
  // Answers to the notices' actions come as signals of the service; the subscription lasts as
  // long as the process.
  g_dbus_connection_signal_subscribe(g_bus, SERVICE, INTERFACE, nullptr, OBJECT_PATH, nullptr,
                                     G_DBUS_SIGNAL_FLAGS_NONE, OnSignal, nullptr, nullptr);
  return g_bus;
}

void Undelivered(const PendingNotice& notice) {
  PostMessage(notice.replyWindow, WM_COMMAND, MakeCommandParam(notice.undeliveredCommand, 0),
              notice.tag);
}

void OnNotified(GObject* source, GAsyncResult* result, gpointer data) {
  auto* notice = static_cast<PendingNotice*>(data);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply == nullptr) {
    std::fprintf(
        stderr,
        "velk-launcher: the desktop's notice service refused the notice; the launcher shows "
        "the notice itself (%s)\n",
        error != nullptr ? error->message : "unknown error");
    g_clear_error(&error);
    Undelivered(*notice);
  } else {
    guint32 id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    if (!notice->notification.folder.empty()) g_folders[id] = notice->notification.folder;
  }
  delete notice;
}

// Hands the notice over; a service that reads bodies as markup gets the body escaped, because it
// holds a file name that a web server chose.
void SendNotice(GDBusConnection* bus, PendingNotice* pending, bool bodyIsMarkup) {
  const DesktopNotification& notification = pending->notification;
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  if (!notification.folder.empty()) {
    // The default action is the click on the notice itself and has no label: services that draw
    // every labelled action as a button (xfce4-notifyd) would otherwise show the same button twice,
    // and those that draw none for the default one lose nothing.
    g_variant_builder_add(&actions, "s", "default");
    g_variant_builder_add(&actions, "s", "");
    g_variant_builder_add(&actions, "s", OPEN_FOLDER_ACTION);
    g_variant_builder_add(&actions, "s", notification.openFolderLabel.c_str());
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(
      &hints, "{sv}", "category",
      g_variant_new_string(notification.folder.empty() ? "transfer.error" : "transfer.complete"));
  gchar* body = bodyIsMarkup ? g_markup_escape_text(notification.body.c_str(), -1)
                             : g_strdup(notification.body.c_str());
  g_dbus_connection_call(bus, SERVICE, OBJECT_PATH, INTERFACE, "Notify",
                         g_variant_new("(susssasa{sv}i)", notification.applicationName.c_str(), 0u,
                                       "", notification.title.c_str(), body, &actions, &hints, -1),
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr,
                         OnNotified, pending);
  g_free(body);
}

// The service's capabilities say whether it reads bodies as markup; a session without the
// service answers with an error at once, and one that starts it on demand starts it here.
void OnCapabilities(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<PendingNotice*>(data);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply == nullptr) {
    std::fprintf(stderr,
                 "velk-launcher: the desktop has no notice service; the launcher shows "
                 "the notice itself (%s)\n",
                 error != nullptr ? error->message : "unknown error");
    g_clear_error(&error);
    Undelivered(*pending);
    delete pending;
    return;
  }
  bool bodyIsMarkup = false;
  GVariantIter* capabilities = nullptr;
  g_variant_get(reply, "(as)", &capabilities);
  const gchar* capability = nullptr;
  while (g_variant_iter_next(capabilities, "&s", &capability)) {
    if (g_strcmp0(capability, "body-markup") == 0) bodyIsMarkup = true;
  }
  g_variant_iter_free(capabilities);
  g_variant_unref(reply);
  SendNotice(G_DBUS_CONNECTION(source), pending, bodyIsMarkup);
}

}  // namespace

void ShowDesktopNotification(const DesktopNotification& notification, Window replyWindow,
                             std::uint16_t undeliveredCommand, LPARAM tag) {
  auto* pending = new PendingNotice{notification, replyWindow, undeliveredCommand, tag};
  GDBusConnection* bus = SessionBus();
  if (bus == nullptr) {
    Undelivered(*pending);
    delete pending;
    return;
  }
  g_dbus_connection_call(bus, SERVICE, OBJECT_PATH, INTERFACE, "GetCapabilities", nullptr,
                         G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr,
                         OnCapabilities, pending);
}

bool OpenFolder(const std::string& folder) {
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(folder.c_str(), nullptr, &error);
  if (uri == nullptr) {
    std::fprintf(stderr, "velk-launcher: cannot open the folder %s: %s\n", folder.c_str(),
                 error != nullptr ? error->message : "unknown error");
    g_clear_error(&error);
    return false;
  }
  const bool opened = ShellOpen(uri);
  g_free(uri);
  return opened;
}

}  // namespace platform
