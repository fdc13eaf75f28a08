#include "host/engine_settings.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "engine/cef_string.h"
#include "host/client_app.h"
#include "host/engine_command_line.h"
#include "host/switch_value_checks.h"

namespace {

struct LogSeverityName {
  const char* name;
  LogSeverity value;
};

constexpr LogSeverityName LOG_SEVERITY_NAMES[] = {
    {"verbose", LOG_SEVERITY_VERBOSE},           {"info", LOG_SEVERITY_INFO},
    {"warning", LOG_SEVERITY_WARNING},           {"error", LOG_SEVERITY_ERROR},
    {"error-report", LOG_SEVERITY_ERROR_REPORT}, {"disable", LOG_SEVERITY_DISABLE},
};

struct GraphicsImplementationName {
  const char* name;
  GraphicsImplementation value;
};

constexpr GraphicsImplementationName GRAPHICS_IMPLEMENTATION_NAMES[] = {
    {"angle", GRAPHICS_ANGLE},
    {"angle-command-buffer", GRAPHICS_ANGLE_COMMAND_BUFFER},
    {"desktop", GRAPHICS_DESKTOP},
    {"desktop-command-buffer", GRAPHICS_DESKTOP_COMMAND_BUFFER},
};

// The value of a switch as UTF-8, empty when the switch is absent.
std::string SwitchText(const char* name) {
  return g_commandLine->GetSwitchValue(name).ToString();
}

// Copies the value of a switch into a string field of the record.
void CopySwitch(const char* name, cef_string_t& field) {
  CefString attached(&field);
  attached = g_commandLine->GetSwitchValue(name);
}

// Copies the value of a switch that ends up in an HTTP header, when it passes `check`. A value
// that fails is refused with one line on standard error naming the switch and what it must be
// (never the value, which may hold anything), and the field stays empty, so the engine's default
// is used.
void CopyCheckedSwitch(const char* name, bool (*check)(const std::string&), const char* rule,
                       cef_string_t& field) {
  const std::string value = SwitchText(name);
  if (!value.empty() && !check(value)) {
    std::fprintf(stderr, "velk-launcher: ignoring --%s: %s; the engine's default is used\n", name,
                 rule);
    return;
  }
  CopySwitch(name, field);
}

// The leading number of a quota switch, stored bit for bit as the unsigned field takes it.
std::uint32_t QuotaSwitch(const char* name) {
  return static_cast<std::uint32_t>(g_commandLine->GetSwitchValue(name).ToInt32());
}

struct ProxyChoice {
  ProxyType type;
  CefString config;
};

// The proxy that the switches ask for, if any.
std::optional<ProxyChoice> ProxySwitches() {
  if (!g_commandLine->HasSwitch("proxy-type")) {
    return std::nullopt;
  }
  const std::string type = SwitchText("proxy-type");
  if (type == "direct") {
    return ProxyChoice{PROXY_TYPE_DIRECT, CefString()};
  }
  if (type == "named" || type == "pac") {
    CefString config = g_commandLine->GetSwitchValue("proxy-config");
    if (!config.empty()) {
      return ProxyChoice{type == "named" ? PROXY_TYPE_NAMED : PROXY_TYPE_PAC, std::move(config)};
    }
  }
  return std::nullopt;
}

}  // namespace

void FillEngineSettings(CefSettings& settings, CefRefPtr<CefApp>& app) {
  if (!g_commandLine) {
    return;
  }
  settings.multi_threaded_message_loop = g_commandLine->HasSwitch("multi-threaded-message-loop");
  CopySwitch("cache-path", settings.cache_path);
  CopyCheckedSwitch("user-agent", HasNoControlCharacters,
                    "a user agent holds no control characters", settings.user_agent);
  CopyCheckedSwitch("product-version", HasNoControlCharacters,
                    "a product version holds no control characters", settings.product_version);
  CopyCheckedSwitch("locale", IsLocaleName,
                    "a locale is a language tag such as en-US or de_DE.UTF-8", settings.locale);
  CopySwitch("log-file", settings.log_file);

  const std::string severity = SwitchText("log-severity");
  settings.log_severity = LOG_SEVERITY_ERROR;
  for (const auto& [name, value] : LOG_SEVERITY_NAMES) {
    if (severity == name) {
      settings.log_severity = value;
    }
  }

  const std::string graphics = SwitchText("graphics-implementation");
  for (const auto& [name, value] : GRAPHICS_IMPLEMENTATION_NAMES) {
    if (graphics == name) {
      settings.graphics_implementation = value;
    }
  }

  settings.local_storage_quota = QuotaSwitch("local-storage-quota");
  settings.session_storage_quota = QuotaSwitch("session-storage-quota");
  CopySwitch("javascript-flags", settings.javascript_flags);

  if (auto proxy = ProxySwitches()) {
    app = MakeClientApp(proxy->type, proxy->config);
  }
}
