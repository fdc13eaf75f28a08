// The launcher's executable's side of the WebKitGTK module: how the module is found and loaded,
// with what loads ahead of it (engine/module_loading.cc runs it on its loading thread).

#include <dlfcn.h>
#include <gmodule.h>

#include <cstdio>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "engine/webkit/engine_module.h"
#include "engine/webkit/loadable_file.h"
#include "engine/webkit/sandbox_probe.h"
#include "engine/webkit/speech_stand_ins.h"
#include "platform/platform.h"

namespace engine_webkit {
namespace {

using engine_module::ENGINE_ENTRY_POINTS_SYMBOL;
using engine_module::EngineEntryPoints;

// Libraries of the module's graph loaded ahead of it, on the loading thread; where one is
// missing, the module's loading reports it.
//
// libsoup first, through GModule: its initialisation takes GModule's lock while the dynamic
// loader's lock is held, and GTK on the main thread takes the two in the other order (GModule's
// in gtk_init and whenever it builds a widget from a template, then the loader's), which left
// the two threads waiting on each other for ever in about half the starts. Through GModule the
// loading thread takes GModule's lock first too, and holds it only for libsoup's short loading,
// so the main thread is not held back for the module's whole loading.
//
// Then the speech synthesis stand-ins (speech_stand_ins.h), which WebKit's need of flite's
// thirteen libraries then finds loaded: the real ones, about 50 MiB of files with some 30 000
// symbol look-ups of their own, load only when a page speaks, and in its web process only.
void PreloadLibraries(const std::string& folder) {
  if (GModule* soup = g_module_open_full("libsoup-3.0.so.0", G_MODULE_BIND_LOCAL, nullptr)) {
    g_module_make_resident(soup);
  }
  LoadSpeechStandIns(folder + "/" + SPEECH_STAND_IN_FOLDER);
}

const EngineEntryPoints* LoadModuleOnce() {
  const std::string folder = platform::GetExecutableDirectory();
  if (folder.empty()) {
    std::fprintf(stderr,
                 "velk-launcher: engine: the executable's folder is unknown, so the engine "
                 "module cannot be found; the launcher runs without its browser\n");
    return nullptr;
  }
  // The engine's start needs the sandbox probe's result. The probe spends its time waiting for
  // bubblewrap, so it runs beside the module's loading, and ends before the table is handed out.
  std::jthread probe(ProbeSandboxAhead);
  PreloadLibraries(folder);
  // An absolute path: the dynamic loader then searches nothing, neither its library path nor
  // the working folder. The engine is never shut down, so the module stays loaded.
  const std::string path = folder + "/" + VELK_ENGINE_MODULE_FILE;
  // A damaged module is a missing one: one cut short would end the process with SIGBUS inside
  // dlopen, and a FIFO in its place would hold the loading for ever.
  if (const std::string why = WhyNotLoadable(path); !why.empty()) {
    std::fprintf(stderr,
                 "velk-launcher: engine: the engine module %s %s; the launcher runs without its "
                 "browser\n",
                 path.c_str(), why.c_str());
    return nullptr;
  }
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (module == nullptr) {
    std::fprintf(stderr,
                 "velk-launcher: engine: cannot load the engine module (%s); the launcher runs "
                 "without its browser\n",
                 dlerror());
    return nullptr;
  }
  const auto* entryPoints =
      static_cast<const EngineEntryPoints*>(dlsym(module, ENGINE_ENTRY_POINTS_SYMBOL));
  if (entryPoints == nullptr) {
    std::fprintf(stderr,
                 "velk-launcher: engine: %s holds no engine entry points; the launcher runs "
                 "without its browser\n",
                 path.c_str());
    return nullptr;
  }
  probe.join();
  return entryPoints;
}

}  // namespace
}  // namespace engine_webkit

const engine_module::EngineEntryPoints* engine_module::LoadBindingModule() {
  return engine_webkit::LoadModuleOnce();
}
