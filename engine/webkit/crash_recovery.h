#pragma once

// Bringing a page back after its web process ended abnormally. WebKit leaves a view whose web
// process crashed, ran out of memory or was killed from outside without a page, and starts a new
// process only when the view loads again; the binding therefore reloads the view's page itself.
// If that reload fails, the load fails the ordinary way, so the client's failed-load page shows.
//
// A page that ends its web process again at once is reloaded on the pauses of
// engine/crash_reload_schedule.h, as in every binding.

#include <webkit2/webkit2.h>

namespace engine_webkit {

// Brings back the page of `view`, whose web process ended for `reason`: reloads it, after the
// pause that the view's engine_schedule::CrashReloadSchedule gives. Nothing is reloaded when the
// application itself ended the process (WEBKIT_WEB_PROCESS_TERMINATED_BY_API), when the view's
// browser is gone or has closed by the time the pause is over, or for a popup that has not shown a
// page yet (its first navigation is its client's to decide, and deciding it twice would act on it
// twice). Main thread only; the pending reload goes away with the view.
void RecoverFromWebProcessEnd(WebKitWebView* view, WebKitWebProcessTerminationReason reason);

}  // namespace engine_webkit
