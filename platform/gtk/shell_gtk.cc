// Desktop services: default handlers, program start, and the user's folders.

#include <gio/gio.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/platform.h"

namespace platform {

bool ShellOpen(const std::string& address) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) {
    std::fprintf(stderr, "velk-launcher: no default handler opened %s: %s\n", address.c_str(),
                 error != nullptr ? error->message : "unknown error");
    g_clear_error(&error);
    return false;
  }
  return true;
}

bool StartProgram(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::vector<char*> arguments;
  arguments.reserve(argv.size() + 1);
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  GError* error = nullptr;
  // No shell and no search path: the program is exactly the path given, and each argument
  // reaches it as one element. GLib reaps the child, so it may outlive the launcher.
  const gboolean started = g_spawn_async(nullptr, arguments.data(), nullptr, G_SPAWN_DEFAULT,
                                         nullptr, nullptr, nullptr, &error);
  if (!started) {
    std::fprintf(stderr, "velk-launcher: cannot start %s: %s\n", argv[0].c_str(),
                 error != nullptr ? error->message : "unknown error");
    g_clear_error(&error);
  }
  return started;
}

std::string GetExecutableDirectory() {
  std::vector<char> buffer(4096);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return std::string();
  const std::string path(buffer.data(), static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return path;
  return path.substr(0, slash);
}

std::string GetDocumentsFolder() {
  // Without an XDG user-dirs entry the customary folder is "Documents" in the home folder.
  const char* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  gchar* fallback = nullptr;
  if (configured == nullptr) {
    fallback = g_build_filename(g_get_home_dir(), "Documents", nullptr);
    configured = fallback;
  }
  std::string folder(configured);
  g_free(fallback);
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    std::fprintf(stderr, "velk-launcher: cannot create the Documents folder %s\n",
                 folder.c_str());
    return std::string();
  }
  return folder;
}

std::vector<std::string> GetProcessArguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < all.size()) {
    const std::size_t end = all.find('\0', start);
    const std::size_t stop = end == std::string::npos ? all.size() : end;
    arguments.push_back(all.substr(start, stop - start));
    start = stop + 1;
  }
  return arguments;
}

}  // namespace platform
