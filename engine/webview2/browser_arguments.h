#pragma once

// What the engine-wide settings become for WebView2's browser process: the proxy answer as
// command-line switches and the locale as a language tag. The arguments are one command line
// that the browser process parses, so a value is taken only when it cannot end its switch and
// start another: a proxy answer with white space, a quote or a character no proxy list or
// address holds is refused whole, and the desktop's proxy settings apply.

#include <string>

#include "engine/cef_proxy_type.h"

namespace engine_webview2 {

struct ProxyArguments {
  // The switches for the browser process; empty for the desktop's own proxy settings.
  std::string arguments;
  // Why the answer was not used; empty when it was, or when there was none.
  std::string problem;
};

// The switches for a proxy answer of `type` with `list`: a direct answer gives
// "--no-proxy-server", a named list "--proxy-server=<list>" (the ";"-separated entries,
// "host:port", "scheme=host:port" and "proxy-scheme://host:port", with white space around
// entries dropped), a PAC answer "--proxy-pac-url=<address>" for an http, https, file or data
// address. An empty list, or one with a character outside those, gives no switch and a problem.
ProxyArguments BuildProxyArguments(ProxyType type, const std::string& list);

// The language tag of a locale such as "zh_CN.UTF-8", "de-DE" or "en": its language and region
// joined by "-" ("zh-CN"). Empty for an empty locale and for one that is not letters, digits and
// separators.
std::string LanguageTag(const std::string& locale);

}  // namespace engine_webview2
