#pragma once

// A desktop notification service of the tests' own: it takes the name
// org.freedesktop.Notifications on the test session's private bus and records every notice it is
// asked to show, so a test reads what the player would have seen, and it can play the player's
// click on a notice's action. It must own the name before any program asks for the service, or
// the bus starts the desktop's own (dunst, say) in its place; a test program therefore starts
// one for its whole run, and a test that wants a desktop without a working service makes it
// refuse every notice.

#include <gio/gio.h>
#include <glib.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gui {

class NotificationServer {
 public:
  struct Notice {
    unsigned id = 0;
    std::string application;
    std::string title;
    std::string body;
    // Action keys and labels, in pairs.
    std::vector<std::string> actions;
  };

  // Connects to the session bus and owns the service's name; fails the test when it cannot.
  NotificationServer();
  // Gives the name up and ends the connection.
  ~NotificationServer();
  NotificationServer(const NotificationServer&) = delete;
  NotificationServer& operator=(const NotificationServer&) = delete;

  // Every notice so far, oldest first.
  std::vector<Notice> Notices();
  // Waits until at least `count` notices came and returns them all.
  std::vector<Notice> WaitForNotices(std::size_t count, int timeoutMilliseconds);

  // Forgets the notices so far.
  void Clear();
  // While refusing, every Notify call is answered with an error, as a desktop without a working
  // service answers.
  void SetRefusing(bool refusing);

  // Whether the service says it reads bodies as markup (the capability "body-markup").
  void SetBodyMarkup(bool markup);

  // Emits ActionInvoked for a notice, as a click on one of its actions does.
  void InvokeAction(unsigned id, const std::string& key);

 private:
  static void OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                           const gchar* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation, gpointer self);

  std::mutex mutex;
  std::vector<Notice> notices;
  unsigned nextId = 1;
  bool refusing = false;
  bool bodyMarkup = false;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  GDBusConnection* connection = nullptr;
  std::thread worker;
};

}  // namespace gui
