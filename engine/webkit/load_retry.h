#pragma once

// Trying a page again by itself while the main frame shows the client's page for a load that
// failed for want of a network. The page is reloaded after the pauses of RetryDelay, and at once
// when GIO's network monitor reports that the network came back. A retry that succeeds shows the
// page as if nothing had happened; one that fails shows the client's page again and waits longer.
// Any other page that the view commits ends the retrying and starts the pauses afresh, and a load
// that starts otherwise (the user reloads or goes elsewhere) drops the retry that was waiting.

#include <webkit2/webkit2.h>

#include "engine/webkit/gobject_ptr.h"

namespace engine_webkit {

class LoadRetry {
 public:
  // Watches `view`, which must outlive this object or be destroyed after it.
  explicit LoadRetry(WebKitWebView* view);
  LoadRetry(const LoadRetry&) = delete;
  LoadRetry& operator=(const LoadRetry&) = delete;

  // Disconnects from the view and the network monitor and drops a waiting retry.
  ~LoadRetry();

  // The browser has just asked the view to show the client's page in place of a main-frame load
  // that failed with `errorNumber`. A connection error (IsRetriedLoadError) schedules a retry;
  // any other leaves the page as it is.
  void ErrorPageShown(int errorNumber);

 private:
  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void OnNetworkChanged(GNetworkMonitor*, gboolean available, gpointer self);
  static gboolean OnRetryDue(gpointer self);

  void Retry();
  void StopWaiting();

  WebKitWebView* const view;
  SignalConnections signals;
  // Retries since the last page that was not the client's error page.
  int attempts = 0;
  // Set from ErrorPageShown until the error page commits, so its own load is not taken for a
  // new page or for a load that replaces the retry.
  bool errorPageDue = false;
  // The timer of the waiting retry, or 0.
  guint retrySource = 0;
  // What the network monitor said last.
  bool networkAvailable = true;
};

}  // namespace engine_webkit
