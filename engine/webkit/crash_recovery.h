#pragma once

// Bringing a page back after its web process ended abnormally. WebKit leaves a view whose web
// process crashed, ran out of memory or was killed from outside without a page, and starts a new
// process only when the view loads again; the binding therefore reloads the view's page itself.
// If that reload fails, the load fails the ordinary way, so the client's failed-load page shows.
//
// A page that ends its web process again at once must not keep the machine busy restarting it.
// Each termination that follows the previous recovery within QUICK_LIFETIME counts as a quick one;
// after the first FREE_RELOADS quick ones in a row, each further reload waits, starting with
// FIRST_DELAY and doubling up to MAX_DELAY. A process that lived longer starts the count afresh.

#include <webkit2/webkit2.h>

#include <chrono>

namespace engine_webkit {

// A web process that ended sooner than this after the reload before it counts as a quick end.
constexpr std::chrono::milliseconds QUICK_LIFETIME{2000};
// Quick ends in a row that are still reloaded at once.
constexpr int FREE_RELOADS = 2;
// The pause before the first delayed reload, and the longest pause.
constexpr std::chrono::milliseconds FIRST_DELAY{250};
constexpr std::chrono::milliseconds MAX_DELAY{30000};

// The pause before reloading after `quickEnds` quick ends in a row (0 for a process that lived
// longer than QUICK_LIFETIME): none up to FREE_RELOADS, then FIRST_DELAY doubled for each further
// one, never more than MAX_DELAY.
std::chrono::milliseconds ReloadDelay(int quickEnds);

// Brings back the page of `view`, whose web process ended for `reason`: reloads it, after the
// pause that ReloadDelay gives. Nothing is reloaded when the application itself ended the process
// (WEBKIT_WEB_PROCESS_TERMINATED_BY_API), when the view's browser is gone or has closed by the
// time the pause is over, or for a popup that has not shown a page yet (its first navigation is
// its client's to decide, and deciding it twice would act on it twice). Main thread only; the
// pending reload goes away with the view.
void RecoverFromWebProcessEnd(WebKitWebView* view, WebKitWebProcessTerminationReason reason);

}  // namespace engine_webkit
