/*
 * Turns a proxy type and a textual list into a ProxyPlan. A direct type gives NoProxy and a
 * readable named list gives Custom; everything else ends in Fallback, which carries the reason as
 * text. PlanProxy splits the list at semicolons and hands each value to ProxyUri, whose empty
 * result means refused. One refused entry discards the whole plan, including entries already
 * accepted.
 */
#include "engine/webkit/proxy_plan.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace engine_webkit {
namespace {

constexpr std::string_view PROXY_SCHEMES[] = {"http",   "https",   "socks",
                                              "socks4", "socks4a", "socks5"};

// Returns a view into the caller's text, which must outlive it. The casts matter because the
// character functions are undefined for negative char values.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

bool IsValidPort(std::string_view port) {
  // The length limit and the digit check keep std::stoi from throwing: the largest value it can
  // see is 99999. Leading zeros pass, so "00080" is port 80, while "0" and "65536" fail the range.
  if (port.empty() || port.size() > 5) return false;
  if (!std::all_of(port.begin(), port.end(),
                   [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    return false;
  }
  const int value = std::stoi(std::string(port));
  return value >= 1 && value <= 65535;
}

bool IsHostNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

// Checks "host[:port]", where the host is a name, an IPv4 address or a bracketed IPv6 address.
bool IsValidHostPort(std::string_view hostPort) {
  std::string_view host;
  std::string_view rest;
  if (!hostPort.empty() && hostPort.front() == '[') {
    const auto close = hostPort.find(']');
    // A close at index 1 is the empty address "[]".
    if (close == std::string_view::npos || close == 1) return false;
    const std::string_view address = hostPort.substr(1, close - 1);
    // Only the characters are checked, not the structure of the address, so "[:::]" passes.
    if (!std::all_of(address.begin(), address.end(), [](char c) {
          return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
        })) {
      return false;
    }
    host = hostPort.substr(0, close + 1);
    rest = hostPort.substr(close + 1);
  } else {
    // rest keeps its colon, so "proxy:8080" splits into "proxy" and ":8080". An IPv6 address
    // without brackets fails: "::1" has an empty host, and "fe80::1" leaves ":1" as its port.
    const auto colon = hostPort.find(':');
    host = hostPort.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : hostPort.substr(colon);
    if (host.empty() || !std::all_of(host.begin(), host.end(), IsHostNameCharacter)) return false;
  }
  if (rest.empty()) return true;
  // A colon with nothing after it is refused, because IsValidPort rejects an empty port.
  return rest.front() == ':' && IsValidPort(rest.substr(1));
}

// The proxy URI for one entry's value, or empty when the value cannot be read.
std::string ProxyUri(std::string_view value) {
  std::string_view scheme = "http";
  const auto separator = value.find("://");
  if (separator != std::string_view::npos) {
    scheme = value.substr(0, separator);
    value = value.substr(separator + 3);
    if (std::find(std::begin(PROXY_SCHEMES), std::end(PROXY_SCHEMES), scheme) ==
        std::end(PROXY_SCHEMES)) {
      return {};
    }
  }
  // Just one closing slash is dropped; a path such as "proxy/x" then fails the host check.
  if (!value.empty() && value.back() == '/') value.remove_suffix(1);
  if (!IsValidHostPort(value)) return {};
  return std::string(scheme) + "://" + std::string(value);
}

bool IsValidUriScheme(std::string_view scheme) {
  return !scheme.empty() && std::isalpha(static_cast<unsigned char>(scheme.front())) &&
         std::all_of(scheme.begin(), scheme.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
         });
}

// Leaves the mode at ProxyPlan's own default and sets only the reason.
ProxyPlan Fallback(std::string reason) {
  ProxyPlan plan;
  plan.fallbackReason = std::move(reason);
  return plan;
}

}  // namespace

ProxyPlan PlanProxy(ProxyType type, const std::string& list) {
  if (type == PROXY_TYPE_DIRECT) {
    ProxyPlan plan;
    plan.mode = ProxyPlan::Mode::NoProxy;
    return plan;
  }
  if (type == PROXY_TYPE_PAC) {
    return Fallback("WebKitGTK cannot run the proxy auto-configuration script \"" + list +
                    "\"; the desktop's proxy settings apply");
  }
  if (type != PROXY_TYPE_NAMED) {
    return Fallback("unknown proxy type " + std::to_string(static_cast<int>(type)) +
                    "; the desktop's proxy settings apply");
  }

  ProxyPlan plan;
  plan.mode = ProxyPlan::Mode::Custom;
  std::string_view rest = list;
  while (!rest.empty()) {
    const auto end = rest.find(';');
    const std::string_view entry = Trim(rest.substr(0, end));
    // Without the npos case the last entry would never be used up: npos + 1 wraps to 0, and rest
    // would stay the same for ever.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Doubled or trailing semicolons are harmless.
    if (entry.empty()) continue;

    std::string_view scheme;
    std::string_view value = entry;
    const auto equals = entry.find('=');
    if (equals != std::string_view::npos) {
      scheme = Trim(entry.substr(0, equals));
      value = Trim(entry.substr(equals + 1));
      // This also refuses "=proxy:80", so an empty scheme further down can only mean that the
      // entry had no equals sign.
      if (!IsValidUriScheme(scheme)) {
        return Fallback("the proxy entry \"" + std::string(entry) +
                        "\" names no usable scheme; the desktop's proxy settings apply");
      }
    }
    const std::string uri = ProxyUri(value);
    if (uri.empty()) {
      return Fallback("the proxy entry \"" + std::string(entry) +
                      "\" is not host:port; the desktop's proxy settings apply");
    }
    if (scheme.empty()) {
      // The first default wins; later ones are still checked but not kept.
      if (plan.defaultProxy.empty()) plan.defaultProxy = uri;
    } else {
      // Lowered so that "HTTP=" and "http=" count as the same scheme, of which the first entry is
      // kept.
      std::string lowered(scheme);
      std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      const bool known = std::any_of(plan.schemeProxies.begin(), plan.schemeProxies.end(),
                                     [&](const auto& pair) { return pair.first == lowered; });
      if (!known) plan.schemeProxies.emplace_back(lowered, uri);
    }
  }
  // Reached for an empty list and for one of only blanks and semicolons, such as " ; ".
  if (plan.defaultProxy.empty() && plan.schemeProxies.empty()) {
    return Fallback("the named proxy list is empty; the desktop's proxy settings apply");
  }
  return plan;
}

}  // namespace engine_webkit
