#pragma once

// Turns the application's proxy answer into the proxy configuration that WebKitGTK can take.
// WebKitGTK applies one configuration to every address: a mode (the desktop's default, no proxy,
// or custom), and for custom a default proxy plus proxies per URI scheme. It cannot run a proxy
// auto-configuration script that the application names.
//
// A named proxy list is a ";"-separated list of entries; white space around entries is ignored:
//   "host:port"                  the proxy for every scheme
//   "scheme=host:port"           the proxy for one scheme ("http=p1:80;https=p2:443")
//   "proxy-scheme://host:port"   a proxy of another kind, for either form: http, https, socks,
//                                socks4, socks4a or socks5 (socks:// means any SOCKS version)
// A host may be a name, an IPv4 address or a bracketed IPv6 address; the port is optional and,
// when given, a number from 1 to 65535. Only the first entry for a scheme (or for every scheme)
// counts; later ones are ignored.

#include <string>
#include <utility>
#include <vector>

#include "engine/cef_proxy_type.h"

namespace engine_webkit {

struct ProxyPlan {
  enum class Mode { DesktopDefault, NoProxy, Custom };
  Mode mode = Mode::DesktopDefault;
  // For Custom: the proxy URI for schemes without an entry of their own; empty for none.
  std::string defaultProxy;
  // For Custom: (URI scheme, proxy URI) pairs.
  std::vector<std::pair<std::string, std::string>> schemeProxies;
  // Why the answer could not be used as given and the desktop's default applies instead; empty
  // when it was used.
  std::string fallbackReason;

  bool operator==(const ProxyPlan&) const = default;
};

// The plan for an answer of `type` with `list`. A direct answer gives NoProxy. A named answer
// gives Custom, or DesktopDefault with a reason when the list is empty or has an entry that
// cannot be read. A PAC answer gives DesktopDefault with a reason, because the script cannot be
// handed to the engine.
ProxyPlan PlanProxy(ProxyType type, const std::string& list);

}  // namespace engine_webkit
