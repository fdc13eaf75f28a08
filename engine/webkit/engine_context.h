#pragma once

// The engine-wide state that CefInitialize builds from CefSettings and the application object:
// the one WebKitWebContext that every browser's view belongs to, with its website data manager
// (cache, cookies, proxy, TLS policy), and the identity each view's settings carry.

#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/cef_app.h"
#include "engine/cef_ref_ptr.h"
#include "engine/cef_settings.h"
#include "engine/webkit/gobject_ptr.h"
#include "engine/webkit/proxy_plan.h"

namespace engine_webkit {

// The memory each web process may use, in megabytes, as WebKit's memory-pressure handler counts
// it: the process's own anonymous memory, not the shared libraries (measured: with a limit of
// 100 MB, the login page's process, 173 MB resident of which 30 MB anonymous, was left alone,
// while a page holding 150 MB of anonymous memory was ended). The demo login page's process
// holds 26-30 MB that way; the limit leaves a real login page with its pictures and scripts
// many times that, and keeps a page that allocates without end far from the player's swap.
// WebKit releases caches from WEB_PROCESS_CONSERVATIVE_THRESHOLD and WEB_PROCESS_STRICT_THRESHOLD
// of it on, and ends the process at WEB_PROCESS_KILL_THRESHOLD, looking every
// WEB_PROCESS_MEMORY_POLL_SECONDS; the binding's crash recovery then reloads the page
// (crash_recovery.h), so a page that allocates without end is reloaded, never given the player's
// swap.
constexpr unsigned WEB_PROCESS_MEMORY_LIMIT_MB = 512;
constexpr double WEB_PROCESS_CONSERVATIVE_THRESHOLD = 0.33;
constexpr double WEB_PROCESS_STRICT_THRESHOLD = 0.5;
constexpr double WEB_PROCESS_KILL_THRESHOLD = 1.0;
constexpr double WEB_PROCESS_MEMORY_POLL_SECONDS = 1.0;

struct EngineContext {
  GObjectPtr<WebKitWebsiteDataManager> dataManager;
  GObjectPtr<WebKitWebContext> webContext;
  // The user-agent text; empty leaves WebKit's own.
  std::string userAgent;
  // Application details ("name/version") appended to WebKit's user agent when userAgent is
  // empty; empty for none.
  std::string productVersion;
  // The private folder where downloads are written before they are streamed to their handlers.
  std::string stagingFolder;
  // The Accept-Language value of the locale ("de-DE, de;q=0.9"); empty leaves it out.
  std::string acceptLanguage;
  // The proxy configuration given to WebKit; nothing when the desktop's settings apply.
  std::optional<ProxyPlan> proxyPlan;
};

// Builds the engine-wide state. With a cache path, the data and cache folders and the cookie
// database (cookies.sqlite, so cookies survive a restart) lie below it and downloads are staged
// in its "downloads" folder; without one, nothing is kept on disk and downloads are staged in a
// private temporary folder. The locale becomes the preferred languages (without one, the
// environment's, or en-US when the environment names none, as in a C or POSIX locale), the
// application's proxy answer the proxy configuration, and TLS errors always fail the load. Each
// web process gets the memory limit above. The web process sandbox is turned on when bubblewrap
// works here. Must run on the main thread, before any
// view exists.
std::unique_ptr<EngineContext> CreateEngineContext(const CefSettings& settings,
                                                   CefRefPtr<CefApp> app);

// Gives a new view's settings the engine-wide identity: the user agent, or WebKit's own user
// agent with the product version as application details.
void ApplyEngineIdentity(const EngineContext& engine, WebKitSettings* settings);

}  // namespace engine_webkit
