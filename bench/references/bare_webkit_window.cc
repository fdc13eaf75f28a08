// The reference for the browser's figures: the least a WebKitGTK 4.1 program does to show a
// page, with WebKit's own defaults everywhere. A borderless window of the given size at the
// given place holds one web view on the address. With --download-to=FILE, a download that the
// page starts is written by WebKit itself to FILE (its own download path), and the program ends
// when the download does. Usage:
// bench-bare-webkit-window X Y WIDTH HEIGHT URL [--download-to=FILE]

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string g_downloadTarget;

gboolean DecideDestination(WebKitDownload* download, gchar*, gpointer) {
  webkit_download_set_allow_overwrite(download, TRUE);
  g_autofree char* uri = g_filename_to_uri(g_downloadTarget.c_str(), nullptr, nullptr);
  webkit_download_set_destination(download, uri);
  return TRUE;
}

void DownloadEnded(WebKitDownload*, gpointer) {
  gtk_main_quit();
}

void DownloadFailed(WebKitDownload*, GError* error, gpointer) {
  std::fprintf(stderr, "download failed: %s\n", error->message);
}

void DownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(DecideDestination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(DownloadFailed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(DownloadEnded), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT URL [--download-to=FILE]\n", argv[0]);
    return 2;
  }
  const char* option = "--download-to=";
  if (argc > 6 && std::strncmp(argv[6], option, std::strlen(option)) == 0) {
    g_downloadTarget = argv[6] + std::strlen(option);
  }
  gdk_set_allowed_backends("x11");
  gtk_init(nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_move(GTK_WINDOW(window), std::atoi(argv[1]), std::atoi(argv[2]));
  gtk_window_set_default_size(GTK_WINDOW(window), std::atoi(argv[3]), std::atoi(argv[4]));
  GtkWidget* view = webkit_web_view_new();
  if (!g_downloadTarget.empty()) {
    g_signal_connect(webkit_web_view_get_context(WEBKIT_WEB_VIEW(view)), "download-started",
                     G_CALLBACK(DownloadStarted), nullptr);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[5]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
