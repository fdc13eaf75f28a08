#include "engine/webkit/speech_stand_ins.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>

#include "engine/webkit/loadable_file.h"
#include "platform/gtk/own_environment.h"

namespace engine_webkit {
namespace {

// A build whose programs have no stand-ins beside them (the binding's own test programs) loads
// flite as WebKit does, without a word.
bool IsFolder(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

std::vector<std::string> SpeechStandInNames() {
  std::vector<std::string> names;
  const std::string list = VELK_SPEECH_STAND_IN_NAMES;
  std::size_t start = 0;
  while (start < list.size()) {
    const std::size_t end = list.find(':', start);
    const std::size_t stop = end == std::string::npos ? list.size() : end;
    if (stop > start) names.push_back(list.substr(start, stop - start));
    start = stop + 1;
  }
  return names;
}

std::string WhySpeechStandInsUnusable(const std::string& folder,
                                      const std::vector<std::string>& names) {
  if (names.empty()) return "were not built";
  if (folder.empty() || folder[0] != '/') return "are in no absolute folder";
  if (folder.find_first_of(":;$") != std::string::npos) {
    return "are in " + folder + ", a folder a library path cannot name";
  }
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    if (const std::string why = WhyNotLoadable(path); !why.empty()) return path + " " + why;
  }
  return "";
}

bool LoadSpeechStandIns(const std::string& folder) {
  const std::vector<std::string> names = SpeechStandInNames();
  if (names.empty() || !IsFolder(folder)) return false;
  if (const std::string why = WhySpeechStandInsUnusable(folder, names); !why.empty()) {
    std::fprintf(stderr,
                 "velk-launcher: engine: the speech synthesis stand-ins %s; WebKit loads flite "
                 "itself\n",
                 why.c_str());
    return false;
  }
  // The dynamic loader takes a library loaded under a name for every later need of that name.
  // Each stand-in needs only the C library; none runs anything as it loads.
  std::vector<void*> loaded;
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      std::fprintf(stderr,
                   "velk-launcher: engine: cannot load the speech synthesis stand-in %s; WebKit "
                   "loads flite itself\n",
                   dlerror());
      // Some stand-ins without the rest would leave a real voice library bound to them.
      for (void* stray : loaded) dlclose(stray);
      return false;
    }
    loaded.push_back(library);
  }
  return true;
}

bool ShareSpeechStandIns(const std::string& folder) {
  const std::vector<std::string> names = SpeechStandInNames();
  if (names.empty() || std::getenv(LIBRARY_PATH_VARIABLE) != nullptr ||
      std::getenv(SPEECH_STAND_INS_VARIABLE) != nullptr || !IsFolder(folder)) {
    return false;
  }
  if (const std::string why = WhySpeechStandInsUnusable(folder, names); !why.empty()) {
    std::fprintf(stderr,
                 "velk-launcher: engine: the speech synthesis stand-ins %s; the engine's "
                 "processes load flite themselves\n",
                 why.c_str());
    return false;
  }
  platform::gtk::SetOwnEnvironmentDefault(SPEECH_STAND_INS_VARIABLE, folder.c_str());
  platform::gtk::SetOwnEnvironmentDefault(LIBRARY_PATH_VARIABLE, folder.c_str());
  return true;
}

}  // namespace engine_webkit
