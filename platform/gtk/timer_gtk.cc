// Timers on GLib's main context: each one a timeout source that sends WM_TIMER while its window
// lives.

#include <glib.h>

#include <map>
#include <utility>

#include "platform/timer.h"

namespace platform {
namespace {

using TimerKey = std::pair<Window, std::uintptr_t>;

// The timeout source of each running timer; only the main thread touches it.
std::map<TimerKey, guint> g_timers;

struct TimerData {
  TimerKey key;
};

gboolean OnTimeout(gpointer data) {
  const TimerKey key = static_cast<TimerData*>(data)->key;
  if (!IsWindow(key.first)) {
    // The window went away: the timer ends with it.
    g_timers.erase(key);
    return G_SOURCE_REMOVE;
  }
  SendMessage(key.first, WM_TIMER, key.second, 0);
  return G_SOURCE_CONTINUE;
}

}  // namespace

bool SetTimer(Window window, std::uintptr_t id, unsigned milliseconds) {
  if (!IsWindow(window)) return false;
  KillTimer(window, id);
  const TimerKey key{window, id};
  g_timers[key] =
      g_timeout_add_full(G_PRIORITY_DEFAULT, milliseconds, OnTimeout, new TimerData{key},
                         [](gpointer data) { delete static_cast<TimerData*>(data); });
  return true;
}

void KillTimer(Window window, std::uintptr_t id) {
  const auto found = g_timers.find({window, id});
  if (found == g_timers.end()) return;
  g_source_remove(found->second);
  g_timers.erase(found);
}

}  // namespace platform
