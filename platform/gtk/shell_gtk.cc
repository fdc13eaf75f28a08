// Desktop services: default handlers, program start, and the user's folders.

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gtk/diagnostic_log_capture.h"
#include "platform/gtk/own_environment.h"
#include "platform/platform.h"

namespace platform {
namespace {

// The variables that SetOwnEnvironmentDefault set, which started programs do not inherit.
std::mutex g_ownVariablesMutex;
std::vector<std::string> g_ownVariables;

std::vector<std::string> OwnVariables() {
  std::lock_guard<std::mutex> lock(g_ownVariablesMutex);
  return g_ownVariables;
}

// The launcher's environment less its own variables, as "NAME=value" entries.
std::vector<std::string> EnvironmentForPrograms() {
  const std::vector<std::string> own = OwnVariables();
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const std::string name = text.substr(0, text.find('='));
    if (std::find(own.begin(), own.end(), name) == own.end()) entries.push_back(text);
  }
  return entries;
}

}  // namespace

namespace gtk {

bool SetOwnEnvironmentDefault(const char* name, const char* value) {
  if (std::getenv(name) != nullptr) return false;
  setenv(name, value, 0);
  std::lock_guard<std::mutex> lock(g_ownVariablesMutex);
  g_ownVariables.emplace_back(name);
  return true;
}

}  // namespace gtk

namespace {

// The desktop's handler for an address, looked up as GIO's own launch does: the scheme's
// default application, else the default application of what the address names (a file's type,
// a folder). Null when there is none. Owned by the caller.
GAppInfo* DefaultHandlerFor(const std::string& address) {
  GAppInfo* handler = nullptr;
  char* scheme = g_uri_parse_scheme(address.c_str());
  if (scheme != nullptr && scheme[0] != '\0')
    handler = g_app_info_get_default_for_uri_scheme(scheme);
  g_free(scheme);
  if (handler == nullptr) {
    GFile* file = g_file_new_for_uri(address.c_str());
    handler = g_file_query_default_handler(file, nullptr, nullptr);
    g_object_unref(file);
  }
  return handler;
}

// Starts the default handler for the address. A handler that the desktop starts afresh (a web
// browser that was not running) outlives the launcher, so, as the game client does, it gets the
// standard error the launcher was given, not the log's pipe: a write there after the launcher
// ended would fail, or end a program that does not ignore SIGPIPE. Where GIO cannot hand the
// descriptor over (a handler that is not a desktop file), its own launch is used.
gboolean LaunchDefaultHandler(const std::string& address, GAppLaunchContext* context,
                              GError** error) {
  GAppInfo* handler = DefaultHandlerFor(address);
  if (handler != nullptr && G_IS_DESKTOP_APP_INFO(handler)) {
    GList uris = {const_cast<char*>(address.c_str()), nullptr, nullptr};
    const gboolean launched = g_desktop_app_info_launch_uris_as_manager_with_fds(
        G_DESKTOP_APP_INFO(handler), &uris, context, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
        nullptr, -1, -1, gtk::OriginalStandardError(), error);
    g_object_unref(handler);
    return launched;
  }
  if (handler != nullptr) g_object_unref(handler);
  return g_app_info_launch_default_for_uri(address.c_str(), context, error);
}

}  // namespace

bool ShellOpen(const std::string& address) {
  // The handler is started with the launcher's environment less its own variables.
  GAppLaunchContext* context = g_app_launch_context_new();
  for (const std::string& name : OwnVariables()) {
    g_app_launch_context_unsetenv(context, name.c_str());
  }
  GError* error = nullptr;
  const gboolean opened = LaunchDefaultHandler(address, context, &error);
  g_object_unref(context);
  if (!opened) {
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
  // The program gets standard input, output and error and no other descriptor of the
  // launcher's, no blocked or ignored signals, and the launcher's folder and environment, less
  // the variables the launcher set for itself.
  const std::vector<std::string> environment = EnvironmentForPrograms();
  std::vector<char*> environmentEntries;
  environmentEntries.reserve(environment.size() + 1);
  for (const std::string& entry : environment) {
    environmentEntries.push_back(const_cast<char*>(entry.c_str()));
  }
  environmentEntries.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The game outlives the launcher, so its standard error is the one the launcher was given,
  // not the log's pipe, which ends with the launcher.
  const int standardError = gtk::OriginalStandardError();
  if (standardError != STDERR_FILENO) {
    posix_spawn_file_actions_adddup2(&actions, standardError, STDERR_FILENO);
  }
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // No shell and no search path: the program is exactly the path given, and each argument
  // reaches it as one element. posix_spawn starts it without copying the launcher's large
  // address space (a fork took about 20 ms of the hand-off), and reports a program that cannot
  // be executed.
  pid_t child = 0;
  const int error = posix_spawn(&child, arguments[0], &actions, &attributes, arguments.data(),
                                environmentEntries.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    std::fprintf(stderr, "velk-launcher: cannot start %s: %s\n", argv[0].c_str(),
                 std::strerror(error));
    return false;
  }
  // GLib reaps the child while the launcher runs; it may outlive the launcher.
  g_child_watch_add(
      child, [](GPid pid, gint, gpointer) { g_spawn_close_pid(pid); }, nullptr);
  return true;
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
    std::fprintf(stderr, "velk-launcher: cannot create the Documents folder %s\n", folder.c_str());
    return std::string();
  }
  return folder;
}

std::string GetUserCacheFolder() {
  // GLib answers $XDG_CACHE_HOME when it is set, else ~/.cache. The XDG rules say a relative
  // $XDG_CACHE_HOME is to be ignored; it would name a folder below the working folder.
  const char* folder = g_get_user_cache_dir();
  if (folder != nullptr && g_path_is_absolute(folder)) return folder;
  const char* home = g_get_home_dir();
  if (home == nullptr || !g_path_is_absolute(home)) return std::string();
  g_autofree gchar* fallback = g_build_filename(home, ".cache", nullptr);
  return fallback;
}

bool CreatePrivateFolder(const std::string& path) {
  if (path.empty()) return false;
  // A folder that cannot be made is not reported here: the caller knows what to fall back on.
  if (g_mkdir_with_parents(path.c_str(), 0700) != 0) return false;
  return g_access(path.c_str(), W_OK | X_OK) == 0;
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

std::uint32_t GetUserId() {
  return static_cast<std::uint32_t>(getuid());
}

int CountUsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

}  // namespace platform
