// cefsimple: the demo game client. It shows the page given by "--url=<address>" in a window
// titled "Velkaran" and exits with 0 when that window is closed.
//
// For tests it first writes every argument it received as "ARG <index> <argument>" to standard
// output, and appends the same lines to the file named by VELK_GAME_ARGS_FILE when that is set.
// VELK_GAME_EXIT_AFTER_MS makes it exit by itself after that many milliseconds.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view URL_PREFIX = "--url=";
constexpr int WINDOW_WIDTH = 800;
constexpr int WINDOW_HEIGHT = 500;

// Writes the argument lines to standard output and, when asked, to the arguments file. A file
// that cannot be written is reported but does not stop the game: the lines on standard output
// still tell what arrived.
void ReportArguments(int argc, char** argv) {
  std::string lines;
  for (int i = 1; i < argc; ++i) {
    lines += "ARG " + std::to_string(i) + " " + argv[i] + "\n";
  }
  std::fputs(lines.c_str(), stdout);
  std::fflush(stdout);

  const char* path = std::getenv("VELK_GAME_ARGS_FILE");
  if (path == nullptr || *path == '\0') return;
  std::FILE* file = std::fopen(path, "a");
  if (file == nullptr) {
    std::perror("cefsimple: VELK_GAME_ARGS_FILE");
    return;
  }
  std::fputs(lines.c_str(), file);
  if (std::fclose(file) != 0) std::perror("cefsimple: VELK_GAME_ARGS_FILE");
}

// Returns the address of the last "--url=" argument, or an empty text when there is none.
std::string FindUrl(int argc, char** argv) {
  std::string url;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.starts_with(URL_PREFIX)) url = argument.substr(URL_PREFIX.size());
  }
  return url;
}

gboolean QuitMainLoop(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

// Arms the self-exit that VELK_GAME_EXIT_AFTER_MS asks for. A value that is not a plain number
// of milliseconds is reported and ignored, so the client then runs until its window is closed.
void ScheduleExit() {
  const char* text = std::getenv("VELK_GAME_EXIT_AFTER_MS");
  if (text == nullptr || *text == '\0') return;
  const std::string_view value = text;
  unsigned milliseconds = 0;
  const auto [end, status] =
      std::from_chars(value.data(), value.data() + value.size(), milliseconds);
  if (status != std::errc() || end != value.data() + value.size()) {
    std::fprintf(stderr, "cefsimple: ignoring VELK_GAME_EXIT_AFTER_MS=%s\n", text);
    return;
  }
  g_timeout_add(milliseconds, QuitMainLoop, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  ReportArguments(argc, argv);
  const std::string url = FindUrl(argc, argv);

  // GTK may consume its own options from argv, so the arguments are reported and read first.
  gtk_init(&argc, &argv);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Velkaran");
  gtk_window_set_default_size(GTK_WINDOW(window), WINDOW_WIDTH, WINDOW_HEIGHT);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view = webkit_web_view_new();
  // Game machines and test displays often have no GPU; painting in software keeps the page
  // visible everywhere instead of leaving a blank window.
  webkit_settings_set_hardware_acceleration_policy(
      webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
      WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_container_add(GTK_CONTAINER(window), view);
  if (url.empty()) {
    std::fputs("cefsimple: no --url=<address> given, showing an empty page\n", stderr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "about:blank");
  } else {
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
  }

  gtk_widget_show_all(window);
  ScheduleExit();
  gtk_main();
  return 0;
}
