// The engine's entry points on WebView2. The engine starts once per process and is never shut
// down; its worker threads finish their queues at exit so no posted file work is lost.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/cef_proxy_handler.h"
#include "engine/cef_proxy_info.h"
#include "engine/engine_threads.h"
#include "engine/webview2/browser_arguments.h"
#include "engine/webview2/delayed_tasks.h"
#include "engine/webview2/engine_module.h"
#include "engine/webview2/environment_options.h"
#include "engine/webview2/runtime_loader.h"
#include "engine/webview2/webview2_browser.h"
#include "engine/webview2/webview2_downloads.h"
#include "engine/webview2/webview2_process_failure.h"
#include "platform/win32/native_window.h"

namespace {

using namespace engine_webview2;

// The proxy type the application's handler receives: none of the real types, so a handler that
// leaves it so leaves the desktop's proxy settings in place.
constexpr ProxyType ENGINE_OWN_CHOICE = static_cast<ProxyType>(-1);

void Report(const std::string& line) {
  std::fprintf(stderr, "velk-launcher: engine: %s\n", line.c_str());
}

// The running engine. Set once by Initialize and never replaced.
struct Engine {
  CefRefPtr<CefApp> app;
  std::wstring userAgent;
  // The environment, once WebView2 has made it; the browsers asked for before then wait in
  // `waitingBrowsers`. Main thread only.
  ComPtr<ICoreWebView2Environment> environment;
  bool environmentFailed = false;
  std::vector<std::function<void(ICoreWebView2Environment*)>> waitingBrowsers;
  // What made the environment, for a new one after its browser process ended
  // (RenewEnvironment); the callers that wait for the new one. Main thread only.
  RuntimeEntryPoints runtime{};
  ComPtr<ICoreWebView2EnvironmentOptions> options;
  std::wstring userDataFolder;
  bool renewing = false;
  std::vector<std::function<void(ICoreWebView2Environment*)>> waitingRenewal;
  EngineThreads threads;
  DelayedTasks delayed{[](CefThreadId threadId, CefRefPtr<CefTask> task) {
    engine_binding::PostTask(threadId, std::move(task));
  }};
};

std::mutex g_engineMutex;
Engine* g_engine = nullptr;
std::optional<RuntimeEntryPoints> g_runtimeForTests;

Engine* RunningEngine() {
  std::lock_guard<std::mutex> lock(g_engineMutex);
  return g_engine;
}

void FinishWorkerQueues() {
  if (Engine* engine = RunningEngine()) {
    engine->delayed.Stop();
    engine->threads.Stop();
  }
}

// WebView2 objects belong to the user-interface thread, the platform's main thread; the entry
// points that touch them abort with a line naming `operation` when called off it.
void AssertMainThread(const char* operation) {
  if (!platform::IsMainThread()) {
    Report(std::string(operation) + " called off the main thread");
    std::abort();
  }
}

// The switches for the application's proxy answer, asked once for every address as the Linux
// binding asks; empty for the desktop's own settings.
std::string ProxySwitches(CefRefPtr<CefApp> app) {
  CefRefPtr<CefProxyHandler> handler = app ? app->GetProxyHandler() : nullptr;
  if (!handler) return {};
  CefProxyInfo info;
  info.proxy_type = ENGINE_OWN_CHOICE;
  handler->GetProxyForUrl(CefString(), info);
  if (info.proxy_type == ENGINE_OWN_CHOICE) return {};
  const ProxyArguments arguments = BuildProxyArguments(info.proxy_type, info.proxy_list.ToString());
  if (!arguments.problem.empty()) Report("proxy: " + arguments.problem);
  return arguments.arguments;
}

void OnEnvironmentCreated(Engine& engine, HRESULT result, ICoreWebView2Environment* environment) {
  std::vector<std::function<void(ICoreWebView2Environment*)>> waiting;
  waiting.swap(engine.waitingBrowsers);
  if (FAILED(result) || environment == nullptr) {
    engine.environmentFailed = true;
    std::fprintf(stderr,
                 "velk-launcher: engine: WebView2 could not start its browser (0x%08lx); no "
                 "browser is shown\n",
                 static_cast<unsigned long>(result));
    return;
  }
  engine.environment = environment;
  for (auto& create : waiting) create(environment);
}

}  // namespace

namespace engine_webview2 {

void UseRuntimeEntryPoints(RuntimeEntryPoints entryPoints) {
  g_runtimeForTests = entryPoints;
}

void RenewEnvironment(ICoreWebView2Environment* failed,
                      std::function<void(ICoreWebView2Environment*)> ready) {
  Engine* engine = RunningEngine();
  if (engine == nullptr) {
    ready(nullptr);
    return;
  }
  // Another browser of the same browser process asked first, and its environment is there.
  if (engine->environment && engine->environment.get() != failed) {
    ready(engine->environment.get());
    return;
  }
  engine->waitingRenewal.push_back(std::move(ready));
  if (engine->renewing) return;
  engine->renewing = true;
  auto completed = MakeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                               ICoreWebView2Environment*>(
      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
      [engine](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
        engine->renewing = false;
        if (FAILED(result) || environment == nullptr) {
          std::fprintf(stderr,
                       "velk-launcher: engine: WebView2 could not start its browser again "
                       "(0x%08lx)\n",
                       static_cast<unsigned long>(result));
          environment = nullptr;
        } else {
          engine->environment = environment;
        }
        std::vector<std::function<void(ICoreWebView2Environment*)>> waiting;
        waiting.swap(engine->waitingRenewal);
        for (auto& call : waiting) call(environment);
        return S_OK;
      });
  const HRESULT asked = engine->runtime.createEnvironment(
      nullptr, engine->userDataFolder.empty() ? nullptr : engine->userDataFolder.c_str(),
      engine->options.get(), completed.get());
  if (FAILED(asked)) {
    // The handler is never called: the callers hear of the refusal here.
    std::fprintf(stderr, "velk-launcher: engine: WebView2 refused to start again (0x%08lx)\n",
                 static_cast<unsigned long>(asked));
    engine->renewing = false;
    std::vector<std::function<void(ICoreWebView2Environment*)>> waiting;
    waiting.swap(engine->waitingRenewal);
    for (auto& call : waiting) call(nullptr);
  }
}

}  // namespace engine_webview2

namespace engine_binding {

bool Initialize(const CefSettings& settings, CefRefPtr<CefApp> app) {
  if (RunningEngine() != nullptr) {
    Report("the engine is already running");
    return false;
  }
  if (settings.size != CefSettingsTraits::SIZE_VALUE) {
    std::fprintf(stderr, "velk-launcher: engine: settings record of size %u, expected %u\n",
                 settings.size, CefSettingsTraits::SIZE_VALUE);
    return false;
  }
  AssertMainThread("CefInitialize");

  RuntimeEntryPoints runtime;
  if (g_runtimeForTests) {
    runtime = *g_runtimeForTests;
  } else {
    const LoadedRuntime loaded = LoadRuntime();
    if (!loaded.problem.empty()) {
      Report(loaded.problem + "; no browser is shown");
      return false;
    }
    runtime = loaded.entryPoints;
  }
  LPWSTR version = nullptr;
  const HRESULT found = runtime.browserVersion(nullptr, &version);
  const std::wstring runtimeVersion = TakeString(version);
  if (FAILED(found) || runtimeVersion.empty()) {
    std::fprintf(stderr,
                 "velk-launcher: engine: no WebView2 Runtime is installed (0x%08lx); no browser "
                 "is shown\n",
                 static_cast<unsigned long>(found));
    return false;
  }
  // WebView2 wants a single-threaded apartment on the thread that makes and uses its objects.
  const HRESULT apartment = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(apartment)) {
    std::fprintf(stderr,
                 "velk-launcher: engine: the main thread is no single-threaded COM apartment "
                 "(0x%08lx); no browser is shown\n",
                 static_cast<unsigned long>(apartment));
    return false;
  }

  std::string locale = CefString(&settings.locale).ToString();
  const std::string language = LanguageTag(locale);
  if (!locale.empty() && language.empty()) Report("the locale \"" + locale + "\" is not used");
  auto options = EnvironmentOptions::Make(Widen(ProxySwitches(app)), Widen(language));
  const std::wstring userDataFolder = CefString(&settings.cache_path).ToWString();
  // Downloads are staged beside WebView2's own data, as on Linux.
  SetDownloadStagingFolder(userDataFolder.empty() ? std::wstring()
                                                  : userDataFolder + L"\\downloads");

  auto* engine = new Engine();
  engine->app = app;
  engine->runtime = runtime;
  engine->options = options;
  engine->userDataFolder = userDataFolder;
  engine->userAgent = CefString(&settings.user_agent).ToWString();
  auto completed = MakeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                               ICoreWebView2Environment*>(
      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
      [engine](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
        OnEnvironmentCreated(*engine, result, environment);
        return S_OK;
      });
  const HRESULT asked =
      runtime.createEnvironment(nullptr, userDataFolder.empty() ? nullptr : userDataFolder.c_str(),
                                options.get(), completed.get());
  if (FAILED(asked)) {
    std::fprintf(stderr,
                 "velk-launcher: engine: WebView2 refused to start (0x%08lx); no browser is "
                 "shown\n",
                 static_cast<unsigned long>(asked));
    delete engine;
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(g_engineMutex);
    g_engine = engine;
  }
  std::atexit(FinishWorkerQueues);
  return true;
}

bool CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                   const CefString& url, const CefBrowserSettings& settings) {
  Engine* engine = RunningEngine();
  if (engine == nullptr) {
    Report("a browser was asked for before the engine ran");
    return false;
  }
  AssertMainThread("CefCreateBrowser");
  const HWND parent = platform::win32::NativeWindow(windowInfo.parent_window);
  if (parent == nullptr) {
    Report("a browser was asked for without a live parent window");
    return false;
  }
  if (!client || engine->environmentFailed) return false;
  auto create = [parent, windowInfo = CefWindowInfo(windowInfo), client, address = url.ToString(),
                 browserSettings = CefBrowserSettings(settings),
                 userAgent = engine->userAgent](ICoreWebView2Environment* environment) {
    return WebView2Browser::Create(environment, parent, windowInfo, client, address,
                                   browserSettings, userAgent);
  };
  if (engine->environment) return create(engine->environment.get());
  engine->waitingBrowsers.push_back(
      [create](ICoreWebView2Environment* environment) { create(environment); });
  return true;
}

bool PostTask(CefThreadId threadId, CefRefPtr<CefTask> task) {
  Engine* engine = RunningEngine();
  return engine != nullptr && engine->threads.PostTask(threadId, std::move(task));
}

bool PostDelayedTask(CefThreadId threadId, CefRefPtr<CefTask> task, std::int64_t delayMs) {
  if (delayMs <= 0) return PostTask(threadId, std::move(task));
  Engine* engine = RunningEngine();
  if (engine == nullptr || !task) return false;
  return engine->delayed.Add(threadId, std::move(task), delayMs);
}

bool CurrentlyOn(CefThreadId threadId) {
  Engine* engine = RunningEngine();
  return engine != nullptr && engine->threads.CurrentlyOn(threadId);
}

}  // namespace engine_binding
