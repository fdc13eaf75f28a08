// The reference for the browser's figures: the least a WebKitGTK 4.1 program does to show a
// page, with WebKit's own defaults everywhere. A borderless window of the given size at the
// given place holds one web view on the address. With --download-to=FILE, a download that the
// page starts is written by WebKit itself to FILE (its own download path), and the program ends
// when the download does. With --floor=FOLDER it is the floor of the launcher's page instead:
// the same do-nothing program with every saving that an embedder can make and the launcher
// makes (frames through shared memory, no compositing on a GPU that is not there, the web
// process sandbox, the software OpenGL driver loaded ahead and no EGL in this process where
// there is no render node, through the launcher's web process extension in FOLDER). Usage:
// bench-bare-webkit-window X Y WIDTH HEIGHT URL [--download-to=FILE | --floor=FOLDER]

#include <dirent.h>
#include <gtk/gtk.h>
#include <unistd.h>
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

bool HasRenderNode() {
  DIR* folder = opendir("/dev/dri");
  if (folder == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(folder)) {
    if (std::strncmp(entry->d_name, "renderD", 7) == 0) found = true;
  }
  closedir(folder);
  return found;
}

// The launcher's own settings, made the same way (engine/webkit: render_mode.h,
// web_process_preload.h, egl_vendor_hiding.h, the sandbox probe); before gtk_init.
void SetFloorEnvironment(const std::string& extensions, std::string& emptyFolder) {
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  // WebKit's processes find the launcher's speech synthesis stand-ins first, as the launcher's
  // do; this program links WebKit, so its own process loads flite itself.
  const std::string speech = extensions + "/speech";
  if (std::getenv("LD_LIBRARY_PATH") == nullptr && access(speech.c_str(), X_OK) == 0) {
    setenv("LD_LIBRARY_PATH", speech.c_str(), 1);
    setenv("VELK_SPEECH_STAND_INS", speech.c_str(), 1);
  }
  if (HasRenderNode() || std::getenv("__EGL_VENDOR_LIBRARY_DIRS") != nullptr) return;
  char pattern[] = "/tmp/bench-no-egl-vendors.XXXXXX";
  if (mkdtemp(pattern) == nullptr) return;
  emptyFolder = pattern;
  setenv("__EGL_VENDOR_LIBRARY_DIRS", emptyFolder.c_str(), 1);
  setenv("VELK_HIDDEN_EGL_VENDOR_DIRS", emptyFolder.c_str(), 1);
}

// Before the first view, which starts WebKit's processes.
void ApplyFloorContext(const std::string& extensions) {
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_set_web_extensions_directory(context, extensions.c_str());
  const char* driver = "/usr/lib/" VELK_BENCH_LIBRARY_ARCH "/dri/swrast_dri.so";
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new_string(HasRenderNode() ? "" : driver));
}

void ApplyFloorSettings(WebKitWebView* view) {
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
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
  const char* floorOption = "--floor=";
  std::string floorExtensions;
  std::string emptyFolder;
  if (argc > 6 && std::strncmp(argv[6], floorOption, std::strlen(floorOption)) == 0) {
    floorExtensions = argv[6] + std::strlen(floorOption);
    SetFloorEnvironment(floorExtensions, emptyFolder);
  }
  gdk_set_allowed_backends("x11");
  gtk_init(nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_move(GTK_WINDOW(window), std::atoi(argv[1]), std::atoi(argv[2]));
  gtk_window_set_default_size(GTK_WINDOW(window), std::atoi(argv[3]), std::atoi(argv[4]));
  if (!floorExtensions.empty()) ApplyFloorContext(floorExtensions);
  GtkWidget* view = webkit_web_view_new();
  if (!floorExtensions.empty()) ApplyFloorSettings(WEBKIT_WEB_VIEW(view));
  if (!g_downloadTarget.empty()) {
    g_signal_connect(webkit_web_view_get_context(WEBKIT_WEB_VIEW(view)), "download-started",
                     G_CALLBACK(DownloadStarted), nullptr);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[5]);
  gtk_widget_show_all(window);
  gtk_main();
  if (!emptyFolder.empty()) rmdir(emptyFolder.c_str());
  return 0;
}
