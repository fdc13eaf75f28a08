/*
 * Gives each download a path of its own in a staging folder and clears that folder of files left
 * by ended processes. PrepareStagingFolder runs first, and its result is the folder NewStagingPath
 * builds on. The process id in each file name ties the two together: NewStagingPath writes it and
 * the next start's cleanup reads it back.
 */
#include "engine/webkit/download_staging.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "engine/webkit/engine_log.h"

namespace engine_webkit {
namespace {

constexpr const char* STAGING_PREFIX = "download-";

// Tells apart the downloads of one process, as the process id tells apart processes; atomic, so
// two threads never draw the same number.
std::atomic<unsigned> g_nextDownload{1};

// True when the staged file `name` ("download-<pid>-<n>...") belongs to a process that has
// ended. Another launcher sharing the cache folder may still be writing its own.
bool IsLeftover(const char* name) {
  if (!g_str_has_prefix(name, STAGING_PREFIX)) return false;
  char* end = nullptr;
  const long long pid = g_ascii_strtoll(name + std::strlen(STAGING_PREFIX), &end, 10);
  // From "download-412-3" this reads 412 and stops at the dash. A name without digits there gives
  // 0, and zero or negative ids must not reach kill, which would take them for process groups.
  if (end == nullptr || *end != '-' || pid <= 0) return false;
  // Signal 0 delivers nothing and only checks for the process. A failure other than ESRCH, such as
  // EPERM for another user's process, means it exists, so its file stays.
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void RemoveLeftovers(const std::string& folder) {
  g_autoptr(GDir) directory = g_dir_open(folder.c_str(), 0, nullptr);
  if (directory == nullptr) return;
  while (const char* name = g_dir_read_name(directory)) {
    if (!IsLeftover(name)) continue;
    g_autofree char* path = g_build_filename(folder.c_str(), name, nullptr);
    if (g_file_test(path, G_FILE_TEST_IS_REGULAR)) g_unlink(path);
  }
}

}  // namespace

std::string PrepareStagingFolder(const std::string& cachePath) {
  if (cachePath.empty()) {
    g_autoptr(GError) error = nullptr;
    g_autofree char* folder = g_dir_make_tmp("velk-downloads-XXXXXX", &error);
    if (folder == nullptr) {
      ReportEngineNotice(LOG_SEVERITY_ERROR,
                         std::string("cannot make a download staging folder: ") + error->message +
                             "; downloads are refused");
      return {};
    }
    return folder;
  }
  g_autofree char* folder = g_build_filename(cachePath.c_str(), "downloads", nullptr);
  // The mode given to mkdir has no effect on a folder that already exists, so chmod narrows that
  // one too.
  if (g_mkdir_with_parents(folder, 0700) != 0 || g_chmod(folder, 0700) != 0) {
    ReportEngineNotice(LOG_SEVERITY_ERROR, std::string("cannot make the download staging folder ") +
                                               folder + "; downloads are refused");
    return {};
  }
  RemoveLeftovers(folder);
  return folder;
}

std::string NewStagingPath(const std::string& folder) {
  const std::string name = std::string(STAGING_PREFIX) + std::to_string(getpid()) + "-" +
                           std::to_string(g_nextDownload.fetch_add(1));
  g_autofree char* path = g_build_filename(folder.c_str(), name.c_str(), nullptr);
  return path;
}

void RemoveStagedFiles(const std::string& path) {
  g_unlink(path.c_str());
  g_unlink((path + PARTIAL_DOWNLOAD_SUFFIX).c_str());
}

}  // namespace engine_webkit
