#include "engine/webkit/crash_recovery.h"

#include <string>

#include "engine/cef_ref_ptr.h"
#include "engine/crash_reload_schedule.h"
#include "engine/webkit/engine_log.h"
#include "engine/webkit/webkit_browser.h"

namespace engine_webkit {
namespace {

using Clock = std::chrono::steady_clock;

// The view's data key of its recovery state.
constexpr const char* RECOVERY_KEY = "velk-crash-recovery";

// What a view remembers of the ends of its web processes.
struct Recovery {
  engine_schedule::CrashReloadSchedule schedule;
  // The timeout source of a reload that waits, or 0.
  guint pendingReload = 0;
};

// Runs when the view is finalized: a reload that still waits must not run on a view that is gone.
void ForgetRecovery(gpointer data) {
  auto* recovery = static_cast<Recovery*>(data);
  if (recovery->pendingReload != 0) g_source_remove(recovery->pendingReload);
  delete recovery;
}

Recovery& RecoveryOf(WebKitWebView* view) {
  auto* recovery = static_cast<Recovery*>(g_object_get_data(G_OBJECT(view), RECOVERY_KEY));
  if (recovery == nullptr) {
    recovery = new Recovery();
    g_object_set_data_full(G_OBJECT(view), RECOVERY_KEY, recovery, ForgetRecovery);
  }
  return *recovery;
}

void Reload(WebKitWebView* view) {
  Recovery& recovery = RecoveryOf(view);
  recovery.pendingReload = 0;
  // A browser that closed while the reload waited has let go of its view.
  const CefRefPtr<WebKitBrowser> browser = WebKitBrowser::FromView(view);
  if (!browser) return;
  if (browser->IsPopup() && !browser->HasDocument()) return;
  recovery.schedule.Reloaded(Clock::now());
  WebKitBackForwardList* history = webkit_web_view_get_back_forward_list(view);
  if (webkit_back_forward_list_get_current_item(history) != nullptr) {
    webkit_web_view_reload(view);
    return;
  }
  // The process ended before the first page was committed: there is nothing to reload yet, so
  // the page that was asked for is loaded again.
  const char* uri = webkit_web_view_get_uri(view);
  if (uri != nullptr && *uri != '\0') webkit_web_view_load_uri(view, uri);
}

}  // namespace

void RecoverFromWebProcessEnd(WebKitWebView* view, WebKitWebProcessTerminationReason reason) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  Recovery& recovery = RecoveryOf(view);
  // One reload already waits; it brings the page back once.
  if (recovery.pendingReload != 0) return;
  const std::chrono::milliseconds delay = recovery.schedule.ProcessEnded(Clock::now());
  if (delay.count() > 0) {
    ReportEngineNotice(LOG_SEVERITY_WARNING,
                       "the web process of a browser ended " +
                           std::to_string(recovery.schedule.QuickEnds()) +
                           " times in a row soon after its page was reloaded; the next reload "
                           "waits " +
                           std::to_string(delay.count()) + " ms");
  }
  // Even an immediate reload runs from the main loop, after WebKit has finished its own handling
  // of the ended process.
  recovery.pendingReload = g_timeout_add(
      static_cast<guint>(delay.count()),
      [](gpointer data) -> gboolean {
        Reload(static_cast<WebKitWebView*>(data));
        return G_SOURCE_REMOVE;
      },
      view);
}

}  // namespace engine_webkit
