#include "engine/webkit/web_process_preload.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/webkit/engine_log.h"
#include "engine/webkit/loadable_file.h"

namespace engine_webkit {
namespace {

// Variables with which the user points Mesa or GLVND at other drivers; then the driver a web
// process loads is not known here.
constexpr const char* DRIVER_CHOICES[] = {"LIBGL_DRIVERS_PATH", "MESA_LOADER_DRIVER_OVERRIDE",
                                          "__EGL_VENDOR_LIBRARY_FILENAMES",
                                          "__EGL_VENDOR_LIBRARY_DIRS"};

bool HoldsRenderNode(const std::string& deviceFolder) {
  DIR* folder = opendir(deviceFolder.c_str());
  if (folder == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(folder)) {
    if (std::strncmp(entry->d_name, "renderD", 7) == 0) {
      found = true;
      break;
    }
  }
  closedir(folder);
  return found;
}

// The first module of the folder that may not be loaded, with why, as "<path> <reason>"; empty
// when every one may. WebKit loads each file of the folder with the modules' suffix.
std::string FirstUnloadableModule(const std::string& folderPath) {
  DIR* folder = opendir(folderPath.c_str());
  if (folder == nullptr) return folderPath + " cannot be read";
  std::string found;
  constexpr std::string_view SUFFIX = ".so";
  while (const dirent* entry = readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name.size() <= SUFFIX.size() || name.substr(name.size() - SUFFIX.size()) != SUFFIX) {
      continue;
    }
    const std::string path = folderPath + "/" + std::string(name);
    if (const std::string why = WhyNotLoadable(path); !why.empty()) {
      found = path + " " + why;
      break;
    }
  }
  closedir(folder);
  return found;
}

}  // namespace

bool RendersInSoftware(const std::string& deviceFolder) {
  for (const char* name : DRIVER_CHOICES) {
    if (std::getenv(name) != nullptr) return false;
  }
  return !HoldsRenderNode(deviceFolder);
}

std::string SoftwareDriverToPreload(const std::string& deviceFolder,
                                    const std::string& driverPath) {
  if (driverPath.empty() || access(driverPath.c_str(), R_OK) != 0) return "";
  if (!RendersInSoftware(deviceFolder)) return "";
  return driverPath;
}

bool PreloadInWebProcesses(WebKitWebContext* context, const std::string& extensionFolder,
                           const std::string& driverPath) {
  if (access(extensionFolder.c_str(), R_OK | X_OK) != 0) return false;
  // A damaged extension is a missing one: one cut short ends each web process with SIGBUS as it
  // starts, and the browser stays blank.
  if (const std::string damaged = FirstUnloadableModule(extensionFolder); !damaged.empty()) {
    ReportEngineNotice(LOG_SEVERITY_WARNING,
                       "the web process extension " + damaged + "; web processes start without it");
    return false;
  }
  // WebKit makes the folder readable inside the web process's sandbox itself.
  webkit_web_context_set_web_extensions_directory(context, extensionFolder.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new_string(driverPath.c_str()));
  return true;
}

}  // namespace engine_webkit
