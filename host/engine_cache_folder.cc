#include "host/engine_cache_folder.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"

namespace {

// Folders the file system keeps installed programs in. The executable's folder comes from the
// kernel with every link resolved, so a plain comparison of leading components is enough.
constexpr const char* SYSTEM_PREFIXES[] = {"/usr", "/opt"};

bool LiesBelow(const std::string& folder, const std::string& prefix) {
  return folder == prefix ||
         (folder.size() > prefix.size() && folder.compare(0, prefix.size(), prefix) == 0 &&
          folder[prefix.size()] == '/');
}

}  // namespace

bool IsSystemInstall(const std::string& executableDirectory) {
  if (executableDirectory.empty()) return false;
  for (const char* prefix : SYSTEM_PREFIXES) {
    if (LiesBelow(executableDirectory, prefix)) return true;
  }
  std::error_code error;
  return std::filesystem::is_regular_file(executableDirectory + SYSTEM_INSTALL_MARKER, error);
}

std::string ChooseEngineCacheFolder() {
  // An unknown executable folder would otherwise put the cache at the root of the file system.
  const std::string executableDirectory = platform::GetExecutableDirectory();
  if (!executableDirectory.empty() && !IsSystemInstall(executableDirectory)) {
    const std::string beside = executableDirectory + ENGINE_CACHE_FOLDER;
    if (platform::CreatePrivateFolder(beside)) return beside;
  }
  const std::string userCacheFolder = platform::GetUserCacheFolder();
  if (!userCacheFolder.empty()) {
    const std::string own = userCacheFolder + USER_CACHE_SUBFOLDER + ENGINE_CACHE_FOLDER;
    if (platform::CreatePrivateFolder(own)) return own;
  }
  std::fprintf(stderr,
               "velk-launcher: the engine cache can be written neither beside a portable "
               "launcher nor in the user's cache folder; nothing is kept on disk in this run\n");
  return std::string();
}
