// The ends of the process that the launcher does not choose: a signal that asks it to end, and
// the loss of its X connection, after which Xlib ends the process whatever the program does.

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "platform/gtk/diagnostic_log_capture.h"
#include "platform/platform.h"

namespace platform {
namespace {

void (*g_ending)() = nullptr;
bool g_endingRan = false;

void RunEnding() {
  if (g_endingRan) return;
  g_endingRan = true;
  if (g_ending != nullptr) g_ending();
}

// On the main loop, where GLib delivers the signal; the quit message ends the loop in its turn.
gboolean OnEndSignal(gpointer data) {
  const int signal = static_cast<int>(reinterpret_cast<std::intptr_t>(data));
  std::fprintf(stderr, "velk-launcher: ending on signal %d\n", signal);
  RunEnding();
  PostQuitMessage(128 + signal);
  return G_SOURCE_CONTINUE;
}

// Xlib calls this from inside whatever X call found the connection gone, and ends the process
// itself if it returns; GDK's own handler would end it at once.
int OnDisplayLost(Display*) {
  std::fputs("velk-launcher: the connection to the display was lost; ending\n", stderr);
  RunEnding();
  // _exit skips the exit handlers, so the last lines are written to the log here.
  gtk::FlushDiagnosticLog();
  _exit(1);
}

}  // namespace

void SetEndingHandler(void (*ending)()) {
  g_ending = ending;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add(signal, OnEndSignal, reinterpret_cast<gpointer>(std::intptr_t{signal}));
  }
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) XSetIOErrorHandler(OnDisplayLost);
}

}  // namespace platform
