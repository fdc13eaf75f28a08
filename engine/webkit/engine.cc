// The engine's entry points on WebKitGTK. The engine starts once per process; its state lives
// until the process ends, because the engine is never shut down, except that the worker threads
// finish their queues at exit so no posted file work is lost.

#include "engine/engine.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "engine/engine_threads.h"
#include "engine/webkit/download_bridge.h"
#include "engine/webkit/download_transfer.h"
#include "engine/webkit/engine_context.h"
#include "engine/webkit/engine_log.h"
#include "engine/webkit/engine_module.h"
#include "engine/webkit/render_mode.h"
#include "engine/webkit/webkit_browser.h"
#include "platform/platform.h"

namespace {

using namespace engine_webkit;

// The running engine. Set once by CefInitialize and never replaced.
struct Engine {
  std::unique_ptr<EngineContext> context;
  CefRefPtr<CefApp> app;
  EngineThreads threads;
};

std::mutex g_engineMutex;
Engine* g_engine = nullptr;

Engine* RunningEngine() {
  std::lock_guard<std::mutex> lock(g_engineMutex);
  return g_engine;
}

void FinishWorkerQueues() {
  // Transfers first: they wait on the file thread, and must not call a handler during exit.
  DownloadTransfer::StopAll();
  if (Engine* engine = RunningEngine()) engine->threads.Stop();
}

void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  BridgeDownload(download, *static_cast<Engine*>(data)->context);
}

// The engine's user-interface thread is the platform's main thread, which runs GTK's main loop.
// Entry points that touch WebKit objects directly abort with a line on standard error naming
// `operation` when called off it.
void AssertMainThread(const char* operation) {
  if (!platform::IsMainThread()) {
    std::fprintf(stderr, "velk-launcher: engine: %s called off the GTK main thread\n", operation);
    std::abort();
  }
}

}  // namespace

namespace engine_binding {

bool Initialize(const CefSettings& settings, CefRefPtr<CefApp> app) {
  if (RunningEngine() != nullptr) {
    std::fprintf(stderr, "velk-launcher: engine: the engine is already running\n");
    return false;
  }
  if (settings.size != CefSettingsTraits::SIZE_VALUE) {
    std::fprintf(stderr, "velk-launcher: engine: settings record of size %u, expected %u\n",
                 settings.size, CefSettingsTraits::SIZE_VALUE);
    return false;
  }
  if (gdk_display_get_default() == nullptr) {
    std::fprintf(stderr, "velk-launcher: engine: GTK has no display; start the platform first\n");
    return false;
  }
  AssertMainThread("CefInitialize");

  StartEngineLog(CefString(&settings.log_file).ToString(), settings.log_severity);
  ChooseSharedMemoryRendering();
  auto* engine = new Engine();
  engine->app = app;
  engine->context = CreateEngineContext(settings, app);
  g_signal_connect(engine->context->webContext.get(), "download-started",
                   G_CALLBACK(OnDownloadStarted), engine);
  {
    std::lock_guard<std::mutex> lock(g_engineMutex);
    g_engine = engine;
  }
  std::atexit(FinishWorkerQueues);
  ReportEngineNotice(LOG_SEVERITY_INFO, "engine started");
  return true;
}

bool CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                   const CefString& url, const CefBrowserSettings& settings) {
  Engine* engine = RunningEngine();
  if (engine == nullptr) {
    std::fprintf(stderr, "velk-launcher: engine: a browser was asked for before the engine ran\n");
    return false;
  }
  AssertMainThread("CefCreateBrowser");
  if (windowInfo.parent_window == platform::NO_WINDOW) {
    std::fprintf(stderr, "velk-launcher: engine: a browser was asked for without a parent\n");
    return false;
  }
  if (!WebKitBrowser::CreateChild(*engine->context, windowInfo, client, settings, url.ToString())) {
    std::fprintf(stderr, "velk-launcher: engine: the browser's parent is not a live window\n");
    return false;
  }
  return true;
}

bool PostTask(CefThreadId threadId, CefRefPtr<CefTask> task) {
  Engine* engine = RunningEngine();
  return engine != nullptr && engine->threads.PostTask(threadId, std::move(task));
}

bool PostDelayedTask(CefThreadId threadId, CefRefPtr<CefTask> task, std::int64_t delayMs) {
  if (delayMs <= 0) return PostTask(threadId, std::move(task));
  if (RunningEngine() == nullptr || !task) return false;
  // GLib's timeout runs on the main loop, whichever thread the task is for; from there the task
  // is posted as any other, so its thread's order and release hold.
  struct Delayed {
    CefThreadId threadId;
    CefRefPtr<CefTask> task;
  };
  auto* delayed = new Delayed{threadId, std::move(task)};
  const guint interval = delayMs > G_MAXUINT ? G_MAXUINT : static_cast<guint>(delayMs);
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, interval,
      [](gpointer data) -> gboolean {
        auto* due = static_cast<Delayed*>(data);
        PostTask(due->threadId, std::move(due->task));
        return G_SOURCE_REMOVE;
      },
      delayed, [](gpointer data) { delete static_cast<Delayed*>(data); });
  return true;
}

bool CurrentlyOn(CefThreadId threadId) {
  Engine* engine = RunningEngine();
  return engine != nullptr && engine->threads.CurrentlyOn(threadId);
}

}  // namespace engine_binding
