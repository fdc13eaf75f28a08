#include "engine/webkit/engine_context.h"

#include <glib/gstdio.h>

#include <vector>

#include "engine/cef_proxy_handler.h"
#include "engine/cef_proxy_info.h"
#include "engine/cef_string.h"
#include "engine/webkit/accessibility_events.h"
#include "engine/webkit/download_staging.h"
#include "engine/webkit/egl_vendor_hiding.h"
#include "engine/webkit/engine_log.h"
#include "engine/webkit/proxy_plan.h"
#include "engine/webkit/sandbox_probe.h"
#include "engine/webkit/speech_stand_ins.h"
#include "engine/webkit/web_process_preload.h"
#include "platform/platform.h"

namespace engine_webkit {
namespace {

// The proxy type that the handler receives: none of the real types, so a handler that leaves the
// answer alone is told apart from one that answers "direct", and the desktop's default stays.
constexpr ProxyType ENGINE_OWN_CHOICE = static_cast<ProxyType>(-1);

std::string Text(const cef_string_t& field) {
  return CefString(&field).ToString();
}

// A locale such as "de_DE.UTF-8" or "pt-BR" as language tags, most specific first:
// {"de-DE", "de"}. Empty when there is no locale.
std::vector<std::string> PreferredLanguages(std::string locale) {
  std::vector<std::string> languages;
  locale = locale.substr(0, locale.find_first_of(".@"));
  for (char& c : locale) {
    if (c == '_') c = '-';
  }
  if (locale.empty()) return languages;
  languages.push_back(locale);
  const auto dash = locale.find('-');
  if (dash != std::string::npos && dash > 0) languages.push_back(locale.substr(0, dash));
  return languages;
}

// The languages to send without a locale of the launcher's own: none, so WebKit takes the
// environment's, unless the environment names no language at all. In a C or POSIX environment
// WebKit would send "Accept-Language: C", which is no language tag, so en-US is sent instead.
std::vector<std::string> EnvironmentLanguagesOrEnglish() {
  for (const char* const* name = g_get_language_names(); *name != nullptr; ++name) {
    const std::string language = *name;
    const std::string base = language.substr(0, language.find_first_of(".@"));
    if (base != "C" && base != "POSIX") return {};
  }
  return {"en-US"};
}

GObjectPtr<WebKitWebsiteDataManager> MakeDataManager(const std::string& cachePath) {
  if (cachePath.empty()) {
    return GObjectPtr<WebKitWebsiteDataManager>::Adopt(webkit_website_data_manager_new_ephemeral());
  }
  if (g_mkdir_with_parents(cachePath.c_str(), 0700) != 0) {
    ReportEngineNotice(LOG_SEVERITY_WARNING, "cannot create the cache folder " + cachePath +
                                                 "; nothing is kept on disk in this run");
    return GObjectPtr<WebKitWebsiteDataManager>::Adopt(webkit_website_data_manager_new_ephemeral());
  }
  g_autofree char* data = g_build_filename(cachePath.c_str(), "data", nullptr);
  g_autofree char* cache = g_build_filename(cachePath.c_str(), "cache", nullptr);
  g_autofree char* cookies = g_build_filename(cachePath.c_str(), "cookies.sqlite", nullptr);
  auto manager = GObjectPtr<WebKitWebsiteDataManager>::Adopt(webkit_website_data_manager_new(
      "base-data-directory", data, "base-cache-directory", cache, nullptr));
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(manager.get()), cookies,
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return manager;
}

// The Accept-Language value of the languages, most specific first, each later one weighted a
// tenth less: {"de-DE", "de"} gives "de-DE, de;q=0.9".
std::string AcceptLanguage(const std::vector<std::string>& languages) {
  std::string value;
  for (std::size_t i = 0; i < languages.size() && i < 10; ++i) {
    if (!value.empty()) value += ", ";
    value += languages[i];
    if (i > 0) value += ";q=0." + std::to_string(10 - i);
  }
  return value;
}

// Asks the application once, because WebKitGTK applies one configuration to every address. The
// address asked about is empty for that reason. Returns the plan given to WebKit, or nothing
// when the desktop's settings apply.
std::optional<ProxyPlan> ApplyProxy(WebKitWebsiteDataManager* manager, CefRefPtr<CefApp> app) {
  CefRefPtr<CefProxyHandler> handler = app ? app->GetProxyHandler() : nullptr;
  if (!handler) return std::nullopt;
  CefProxyInfo info;
  info.proxy_type = ENGINE_OWN_CHOICE;
  handler->GetProxyForUrl(CefString(), info);
  if (info.proxy_type == ENGINE_OWN_CHOICE) return std::nullopt;

  const ProxyPlan plan = PlanProxy(info.proxy_type, info.proxy_list.ToString());
  switch (plan.mode) {
    case ProxyPlan::Mode::DesktopDefault:
      ReportEngineNotice(LOG_SEVERITY_WARNING, "proxy: " + plan.fallbackReason);
      return std::nullopt;
    case ProxyPlan::Mode::NoProxy:
      webkit_website_data_manager_set_network_proxy_settings(
          manager, WEBKIT_NETWORK_PROXY_MODE_NO_PROXY, nullptr);
      return plan;
    case ProxyPlan::Mode::Custom: {
      WebKitNetworkProxySettings* proxies = webkit_network_proxy_settings_new(
          plan.defaultProxy.empty() ? nullptr : plan.defaultProxy.c_str(), nullptr);
      for (const auto& [scheme, uri] : plan.schemeProxies) {
        webkit_network_proxy_settings_add_proxy_for_scheme(proxies, scheme.c_str(), uri.c_str());
      }
      webkit_website_data_manager_set_network_proxy_settings(
          manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxies);
      webkit_network_proxy_settings_free(proxies);
      return plan;
    }
  }
  return std::nullopt;
}

}  // namespace

std::unique_ptr<EngineContext> CreateEngineContext(const CefSettings& settings,
                                                   CefRefPtr<CefApp> app) {
  auto engine = std::make_unique<EngineContext>();
  // Before WebKit starts its first process, each of which inherits the environment.
  const std::string folder = platform::GetExecutableDirectory();
  if (!folder.empty()) ShareSpeechStandIns(folder + "/" + SPEECH_STAND_IN_FOLDER);
  const std::string cachePath = Text(settings.cache_path);
  engine->dataManager = MakeDataManager(cachePath);
  WebKitWebsiteDataManager* manager = engine->dataManager.get();
  webkit_website_data_manager_set_tls_errors_policy(manager, WEBKIT_TLS_ERRORS_POLICY_FAIL);
  engine->proxyPlan = ApplyProxy(manager, app);

  // The memory-pressure settings can only be given as the context is made; it copies them.
  WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(memory, WEB_PROCESS_MEMORY_LIMIT_MB);
  webkit_memory_pressure_settings_set_conservative_threshold(memory,
                                                             WEB_PROCESS_CONSERVATIVE_THRESHOLD);
  webkit_memory_pressure_settings_set_strict_threshold(memory, WEB_PROCESS_STRICT_THRESHOLD);
  webkit_memory_pressure_settings_set_kill_threshold(memory, WEB_PROCESS_KILL_THRESHOLD);
  webkit_memory_pressure_settings_set_poll_interval(memory, WEB_PROCESS_MEMORY_POLL_SECONDS);
  engine->webContext = GObjectPtr<WebKitWebContext>::Adopt(
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                      "memory-pressure-settings", memory, nullptr)));
  webkit_memory_pressure_settings_free(memory);
  WebKitWebContext* context = engine->webContext.get();

  if (!folder.empty()) {
    const bool software = RendersInSoftware("/dev/dri");
    const bool extended =
        PreloadInWebProcesses(context, folder + "/" + WEB_PROCESS_EXTENSION_FOLDER,
                              SoftwareDriverToPreload("/dev/dri", VELK_SOFTWARE_GL_DRIVER));
    // Only the extension gives the web processes their EGL back, so without it nothing is hidden.
    if (software && extended && !cachePath.empty()) {
      g_autofree char* empty = g_build_filename(cachePath.c_str(), "no-egl-vendors", nullptr);
      if (g_mkdir_with_parents(empty, 0700) == 0) HideEglVendors(empty);
    }
  }

  const SandboxProbe sandbox = SandboxProbeForStart();
  webkit_web_context_set_sandbox_enabled(context, sandbox.usable);
  if (!sandbox.usable) {
    ReportEngineNotice(LOG_SEVERITY_WARNING,
                       "web processes run without a sandbox: " + sandbox.reason);
  } else {
    // A sandboxed web process hears of a screen reader only if one listens when it starts.
    ListenForAccessibilityEvents();
  }

  const std::string locale = Text(settings.locale);
  const std::vector<std::string> languages =
      locale.empty() ? EnvironmentLanguagesOrEnglish() : PreferredLanguages(locale);
  if (!languages.empty()) {
    std::vector<const char*> list;
    for (const std::string& language : languages) list.push_back(language.c_str());
    list.push_back(nullptr);
    webkit_web_context_set_preferred_languages(context, list.data());
  }
  engine->acceptLanguage = AcceptLanguage(languages);

  engine->userAgent = Text(settings.user_agent);
  engine->productVersion = Text(settings.product_version);
  engine->stagingFolder = PrepareStagingFolder(cachePath);
  return engine;
}

void ApplyEngineIdentity(const EngineContext& engine, WebKitSettings* settings) {
  if (!engine.userAgent.empty()) {
    webkit_settings_set_user_agent(settings, engine.userAgent.c_str());
    return;
  }
  if (engine.productVersion.empty()) return;
  // "Name/1.2" names the application and its version; text without a slash is a name alone.
  const auto slash = engine.productVersion.find('/');
  const std::string name = engine.productVersion.substr(0, slash);
  const std::string version =
      slash == std::string::npos ? std::string() : engine.productVersion.substr(slash + 1);
  webkit_settings_set_user_agent_with_application_details(
      settings, name.c_str(), version.empty() ? nullptr : version.c_str());
}

}  // namespace engine_webkit
