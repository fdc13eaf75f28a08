#include "engine/webkit/web_process_preload.h"

#include <unistd.h>

namespace engine_webkit {

void PreloadInWebProcesses(WebKitWebContext* context, const std::string& extensionFolder,
                           const std::string& driverPath) {
  if (access(extensionFolder.c_str(), R_OK | X_OK) != 0) return;
  // WebKit makes the folder readable inside the web process's sandbox itself.
  webkit_web_context_set_web_extensions_directory(context, extensionFolder.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new_string(driverPath.c_str()));
}

}  // namespace engine_webkit
