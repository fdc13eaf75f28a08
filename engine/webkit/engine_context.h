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
// application's proxy answer the proxy configuration, and TLS errors always fail the load. The web
// process sandbox is turned on when bubblewrap works here. Must run on the main thread, before any
// view exists.
std::unique_ptr<EngineContext> CreateEngineContext(const CefSettings& settings,
                                                   CefRefPtr<CefApp> app);

// Gives a new view's settings the engine-wide identity: the user agent, or WebKit's own user
// agent with the product version as application details.
void ApplyEngineIdentity(const EngineContext& engine, WebKitSettings* settings);

}  // namespace engine_webkit
