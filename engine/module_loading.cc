// The executable's side of loading an engine binding's module, the same for every binding: the
// module loads on a thread of its own (StartLoadingEngine), the first caller that needs it waits
// for that thread, a loading given up on is left to end with the process, and the entry points
// (engine_entry_points.cc) reach the table through here. What loading is, each binding's loader
// says (engine_module::LoadBindingModule).

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>

#include "engine/engine.h"
#include "engine/engine_module.h"
#include "platform/platform.h"

namespace engine_module {
namespace {

// Set when the binding's loading has returned, whatever its outcome.
std::atomic<bool> g_loadingEnded{false};

// Set once the module is loaded and its table found; never reset, as the module stays loaded.
std::atomic<const EngineEntryPoints*> g_entryPoints{nullptr};

// The loading thread, joined by the first caller that needs the module, or at exit when nobody
// did (a launcher whose window could not be made, or that the player closed first). A loading
// given up on, or still running at exit, is detached instead: its files or a module's
// initialisation may hang, and the player's close must still end the process, which ends the
// loading with it.
struct ModuleLoading {
  std::mutex mutex;
  std::thread thread;
  bool started = false;
  bool abandoned = false;
  // Where the loading thread posts its end (PostWhenEngineLoadingEnds); none while `window` is
  // NO_WINDOW.
  platform::Window window = platform::NO_WINDOW;
  std::uint32_t message = 0;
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

void LoadModule() {
  g_entryPoints.store(LoadBindingModule());
  g_loadingEnded.store(true);
}

// The loading thread: the loading, then its end posted to whoever waits for it. The end is set
// before the mutex is taken, so a waiter that registers after this thread has looked finds the
// loading over and is posted to at once instead.
void RunLoadingThread() {
  LoadModule();
  std::lock_guard<std::mutex> lock(g_loading.mutex);
  if (!g_loading.abandoned && g_loading.window != platform::NO_WINDOW) {
    platform::PostMessage(g_loading.window, g_loading.message, 0, 0);
  }
}

}  // namespace

const EngineEntryPoints* WaitForEntryPoints() {
  std::lock_guard<std::mutex> lock(g_loading.mutex);
  if (g_loading.abandoned) return nullptr;
  if (!g_loading.started) {
    g_loading.started = true;
    LoadModule();
  } else if (g_loading.thread.joinable()) {
    g_loading.thread.join();
  }
  return g_entryPoints.load();
}

const EngineEntryPoints* LoadedEntryPoints() {
  return g_entryPoints.load();
}

}  // namespace engine_module

// The module loads on a thread of its own. Each binding takes it only from the executable's own
// folder, by absolute path; a module that cannot be loaded is reported with one line on standard
// error, and CefInitialize then returns false.
void StartLoadingEngine() {
  using engine_module::g_loading;
  std::lock_guard<std::mutex> lock(g_loading.mutex);
  if (g_loading.started) return;
  g_loading.started = true;
  g_loading.thread = std::thread(engine_module::RunLoadingThread);
}

void PostWhenEngineLoadingEnds(platform::Window window, std::uint32_t message) {
  using engine_module::g_loading;
  std::lock_guard<std::mutex> lock(g_loading.mutex);
  if (g_loading.abandoned) return;
  if (!g_loading.started || engine_module::g_loadingEnded.load()) {
    platform::PostMessage(window, message, 0, 0);
    return;
  }
  g_loading.window = window;
  g_loading.message = message;
}

bool IsEngineLoadingOver() {
  using engine_module::g_loading;
  std::lock_guard<std::mutex> lock(g_loading.mutex);
  return !g_loading.started || g_loading.abandoned || engine_module::g_loadingEnded.load();
}

void AbandonEngineLoading() {
  using engine_module::g_loading;
  std::lock_guard<std::mutex> lock(g_loading.mutex);
  if (!g_loading.started || g_loading.abandoned || engine_module::g_loadingEnded.load()) return;
  g_loading.abandoned = true;
  if (g_loading.thread.joinable()) g_loading.thread.detach();
  std::fputs(
      "velk-launcher: engine: the engine module has not finished loading; the launcher runs "
      "without its browser\n",
      stderr);
}
