/*
 * Reloads a page after a failed load, once a pause has passed or as soon as the network returns.
 * ErrorPageShown arms one timer; the timer or the network signal ends the wait and calls Retry.
 * The view's load events tell the error page's commit from a real page's, and only the latter
 * resets the attempt count.
 */
#include "engine/webkit/load_retry.h"

#include <string>

#include "engine/retry_schedule.h"
#include "engine/webkit/engine_log.h"

namespace engine_webkit {

LoadRetry::LoadRetry(WebKitWebView* view) : view(view) {
  signals.Connect(view, "load-changed", G_CALLBACK(OnLoadChanged), this);
  GNetworkMonitor* monitor = g_network_monitor_get_default();
  networkAvailable = g_network_monitor_get_network_available(monitor);
  signals.Connect(monitor, "network-changed", G_CALLBACK(OnNetworkChanged), this);
}

// The default network monitor outlives this object, and the timer holds a bare pointer to it, so
// both ties are cut here.
LoadRetry::~LoadRetry() {
  signals.DisconnectAll();
  StopWaiting();
}

void LoadRetry::ErrorPageShown(int errorNumber) {
  StopWaiting();
  // Set even for errors that are not retried, or the error page's commit would pass for a real
  // page.
  errorPageDue = true;
  if (!engine_schedule::IsRetriedLoadError(errorNumber)) return;
  // The first failure asks with 0; if that retry fails too, the next asks with 1.
  const std::chrono::seconds delay = engine_schedule::RetryDelay(attempts);
  ReportEngineNotice(LOG_SEVERITY_INFO,
                     "the page is tried again in " + std::to_string(delay.count()) + " s");
  retrySource = g_timeout_add_seconds(static_cast<guint>(delay.count()), OnRetryDue, this);
}

void LoadRetry::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<LoadRetry*>(data);
  if (event == WEBKIT_LOAD_STARTED) {
    // The error page's own load, or a load that takes the place of the waiting retry.
    if (!self->errorPageDue) self->StopWaiting();
  } else if (event == WEBKIT_LOAD_COMMITTED) {
    if (self->errorPageDue) {
      self->errorPageDue = false;
    } else {
      // A real page: the next failure starts the pauses afresh.
      self->StopWaiting();
      self->attempts = 0;
    }
  }
}

void LoadRetry::OnNetworkChanged(GNetworkMonitor*, gboolean available, gpointer data) {
  auto* self = static_cast<LoadRetry*>(data);
  // Only a change from unavailable to available counts, as the signal also comes while the network
  // stays up.
  const bool cameBack = available && !self->networkAvailable;
  self->networkAvailable = available;
  if (cameBack && self->retrySource != 0) {
    ReportEngineNotice(LOG_SEVERITY_INFO, "the network came back; the page is tried again now");
    self->StopWaiting();
    self->Retry();
  }
}

gboolean LoadRetry::OnRetryDue(gpointer data) {
  auto* self = static_cast<LoadRetry*>(data);
  // Cleared first, because this timer ends on return and StopWaiting must not remove a dead id
  // later.
  self->retrySource = 0;
  self->Retry();
  return G_SOURCE_REMOVE;
}

void LoadRetry::Retry() {
  ++attempts;
  // The error page stands under the failed address, and a reload loads that address again.
  webkit_web_view_reload(view);
}

void LoadRetry::StopWaiting() {
  if (retrySource != 0) g_source_remove(retrySource);
  retrySource = 0;
}

}  // namespace engine_webkit
