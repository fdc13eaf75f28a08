// The crash reload on WebView2: a browser whose page process or browser process ended brings its
// page back on the pacing every binding shares (engine/crash_reload_schedule.h).

#include "engine/webview2/webview2_process_failure.h"

#include <cstdio>
#include <string>
#include <utility>

#include "engine/cef_life_span_handler.h"
#include "engine/cef_task.h"
#include "engine/webview2/engine_module.h"
#include "engine/webview2/webview2_browser.h"

namespace engine_webview2 {

namespace {

class FunctionTask final : public CefTask, public CefRefCounted {
 public:
  explicit FunctionTask(std::function<void()> function) : function(std::move(function)) {}
  void Execute(CefThreadId) override { function(); }

 private:
  const std::function<void()> function;
};

const char* ProcessName(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      return "the page process stopped answering";
    case COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED:
      return "the process of a frame of the page ended";
    case COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED:
      return "a utility process ended";
    case COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED:
      return "the sandbox helper process ended";
    case COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED:
      return "the GPU process ended";
    default:
      return "a process ended";
  }
}

}  // namespace

HRESULT WebView2Browser::OnProcessFailed(ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED;
  if (args != nullptr) args->get_ProcessFailedKind(&kind);
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      // WebView2 has started a new page process on its own error page; the page comes back with
      // a reload.
      ScheduleRecovery("page process",
                       [self = CefRefPtr<WebView2Browser>(this)] { self->ReloadAfterCrash(); });
      return S_OK;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      // The controller is closed already and calls nothing more; the browser stays the client's.
      // It is let go from a task of its own, never inside its view's handler.
      platform::PostTask([self = CefRefPtr<WebView2Browser>(this)] { self->DropController(); });
      ScheduleRecovery("browser process",
                       [self = CefRefPtr<WebView2Browser>(this)] { self->Recreate(); });
      return S_OK;
    default:
      // WebView2 restarts these itself (a hanging page process goes on being reported while it
      // hangs, and the page may still answer).
      std::fprintf(stderr, "velk-launcher: engine: %s in WebView2 (kind %d)\n", ProcessName(kind),
                   static_cast<int>(kind));
      return S_OK;
  }
}

void WebView2Browser::ScheduleRecovery(const char* what, std::function<void()> recover) {
  // One recovery already waits; it brings the page back once.
  if (closed || recoveryWaits) return;
  const std::chrono::milliseconds delay =
      crashSchedule.ProcessEnded(engine_schedule::CrashReloadSchedule::Clock::now());
  if (delay.count() > 0) {
    std::fprintf(stderr,
                 "velk-launcher: engine: the %s of a browser ended %d times in a row soon after "
                 "its page was reloaded; the next reload waits %lld ms\n",
                 what, crashSchedule.QuickEnds(), static_cast<long long>(delay.count()));
  }
  recoveryWaits = true;
  CefRefPtr<WebView2Browser> self = this;
  // Even an immediate recovery runs from the main loop, after WebView2's own handling.
  auto task = [self, recover = std::move(recover)] {
    self->recoveryWaits = false;
    if (self->closed) return;
    self->crashSchedule.Reloaded(engine_schedule::CrashReloadSchedule::Clock::now());
    recover();
  };
  if (!engine_binding::PostDelayedTask(TID_UI, new FunctionTask(std::move(task)), delay.count())) {
    recoveryWaits = false;
  }
}

void WebView2Browser::ReloadAfterCrash() {
  if (view) view->Reload();
}

void WebView2Browser::DropController() {
  mainNavigations.clear();
  frameNavigations.clear();
  ComPtr<ICoreWebView2Controller> ended = std::move(controller);
  view = nullptr;
  if (ended) ended->Close();
}

void WebView2Browser::Recreate() {
  if (closed || controller) return;
  CefRefPtr<WebView2Browser> self = this;
  // A browser process that cannot be started again is tried again on the same schedule, as a
  // page process that ends at once would be.
  auto again = [self] {
    if (!self->closed) self->ScheduleRecovery("browser process", [self] { self->Recreate(); });
  };
  RenewEnvironment(environment.get(), [self, again](ICoreWebView2Environment* renewed) {
    if (self->closed) return;
    if (renewed == nullptr) {
      again();
      return;
    }
    self->environment = renewed;
    auto completed = MakeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                                 ICoreWebView2Controller*>(
        IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
        [self, again](HRESULT result, ICoreWebView2Controller* made) -> HRESULT {
          if (FAILED(result) || made == nullptr) {
            std::fprintf(stderr,
                         "velk-launcher: engine: WebView2 made no browser again (0x%08lx)\n",
                         static_cast<unsigned long>(result));
            again();
            return S_OK;
          }
          // The browser closed while its controller was being made again.
          if (self->closed) {
            made->Close();
            return S_OK;
          }
          self->Attach(made, self->committedUrl.empty() ? self->startUrl : self->committedUrl);
          return S_OK;
        });
    const HRESULT asked = renewed->CreateCoreWebView2Controller(self->parentHwnd, completed.get());
    if (FAILED(asked)) {
      std::fprintf(stderr, "velk-launcher: engine: WebView2 refused a browser again (0x%08lx)\n",
                   static_cast<unsigned long>(asked));
      again();
    }
  });
}

}  // namespace engine_webview2
