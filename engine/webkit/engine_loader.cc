// The launcher's executable's side of the module: StartLoadingEngine loads it, and the entry
// points (engine_entry_points.cc) reach the table it exports through here.

#include <dlfcn.h>
#include <gmodule.h>

#include <atomic>
#include <cstdio>
#include <mutex>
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

// Set when LoadModule has returned, whatever its outcome.
std::atomic<bool> g_loadingEnded{false};

// The loading thread, joined by the first caller that needs the module, or at exit when nobody
// did (a launcher whose window could not be made, or that the player closed first). A loading
// given up on, or still running at exit, is detached instead: its files or the sandbox probe may
// hang, and the player's close must still end the process, which ends the loading with it.
struct ModuleLoading {
  std::mutex mutex;
  std::thread thread;
  bool started = false;
  bool abandoned = false;
  ~ModuleLoading() {
    if (!thread.joinable()) return;
    if (g_loadingEnded.load()) {
      thread.join();
    } else {
      thread.detach();
    }
  }
};
ModuleLoading g_loading;

// Set once the module is loaded and its table found; never reset, as the module stays loaded.
std::atomic<const EngineEntryPoints*> g_entryPoints{nullptr};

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

void LoadModuleOnce() {
  const std::string folder = platform::GetExecutableDirectory();
  if (folder.empty()) {
    std::fprintf(stderr,
                 "velk-launcher: engine: the executable's folder is unknown, so the engine "
                 "module cannot be found; the launcher runs without its browser\n");
    return;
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
    return;
  }
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (module == nullptr) {
    std::fprintf(stderr,
                 "velk-launcher: engine: cannot load the engine module (%s); the launcher runs "
                 "without its browser\n",
                 dlerror());
    return;
  }
  const auto* entryPoints =
      static_cast<const EngineEntryPoints*>(dlsym(module, ENGINE_ENTRY_POINTS_SYMBOL));
  if (entryPoints == nullptr) {
    std::fprintf(stderr,
                 "velk-launcher: engine: %s holds no engine entry points; the launcher runs "
                 "without its browser\n",
                 path.c_str());
    return;
  }
  probe.join();
  g_entryPoints.store(entryPoints);
}

void LoadModule() {
  LoadModuleOnce();
  g_loadingEnded.store(true);
}

// The module's table once loading has ended, loading it here if nobody started it; null when
// it could not be loaded.
const EngineEntryPoints* WaitForModule() {
  std::lock_guard<std::mutex> lock(g_loading.mutex);
  if (g_loading.abandoned) return nullptr;
  if (!g_loading.started) {
    g_loading.started = true;
    LoadModule();
  } else if (g_loading.thread.joinable()) {
    g_loading.thread.join();
  }
  return engine_webkit::g_entryPoints.load();
}

}  // namespace

}  // namespace engine_webkit

// The module loads on a thread of its own. It is taken only from the executable's own folder, by
// absolute path; a module that cannot be loaded is reported with one line on standard error, and
// CefInitialize then returns false.
void StartLoadingEngine() {
  using engine_webkit::g_loading;
  std::lock_guard<std::mutex> lock(g_loading.mutex);
  if (g_loading.started) return;
  g_loading.started = true;
  g_loading.thread = std::thread(engine_webkit::LoadModule);
}

bool IsEngineLoadingOver() {
  using engine_webkit::g_loading;
  std::lock_guard<std::mutex> lock(g_loading.mutex);
  return !g_loading.started || g_loading.abandoned || engine_webkit::g_loadingEnded.load();
}

void AbandonEngineLoading() {
  using engine_webkit::g_loading;
  std::lock_guard<std::mutex> lock(g_loading.mutex);
  if (!g_loading.started || g_loading.abandoned || engine_webkit::g_loadingEnded.load()) return;
  g_loading.abandoned = true;
  if (g_loading.thread.joinable()) g_loading.thread.detach();
  std::fputs(
      "velk-launcher: engine: the engine module has not finished loading; the launcher runs "
      "without its browser\n",
      stderr);
}

const engine_module::EngineEntryPoints* engine_module::WaitForEntryPoints() {
  return engine_webkit::WaitForModule();
}

const engine_module::EngineEntryPoints* engine_module::LoadedEntryPoints() {
  return engine_webkit::g_entryPoints.load();
}
