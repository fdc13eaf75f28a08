/*
 * Turns the command line into ServerOptions, checking the port and the game host on the way.
 * ParseServerOptions stops at the first problem and reports it in `error`; IsHostAndPort and
 * ParsePort do the checking.
 */
#include "demo/server/server_options.h"

#include <charconv>

namespace demo {
namespace {

// Accepts digits only, and the whole text must be used up: "80x", "-1", "65536" and an empty text
// all fail. `port` is left untouched on failure.
bool ParsePort(std::string_view text, unsigned& port) {
  unsigned value = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || status != std::errc() || end != text.data() + text.size() || value > 65535) {
    return false;
  }
  port = value;
  return true;
}

bool IsHostNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.';
}

bool IsIpv6Char(char c) {
  return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':' ||
         c == '.';
}

}  // namespace

// An IPv6 address needs brackets so that its colons are not taken for the port separator:
// "[::1]:80" gives port "80", while "::1" fails with an empty host. The port is optional, but a
// colon must be followed by one.
bool IsHostAndPort(std::string_view text) {
  std::string_view host = text;
  std::string_view port;
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    for (char c : text.substr(1, close - 1)) {
      if (!IsIpv6Char(c)) return false;
    }
    const std::string_view after = text.substr(close + 1);
    if (after.empty()) return true;
    if (!after.starts_with(':')) return false;
    port = after.substr(1);
  } else {
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
      host = text.substr(0, colon);
      port = text.substr(colon + 1);
    }
    if (host.empty()) return false;
    for (char c : host) {
      if (!IsHostNameChar(c)) return false;
    }
    if (colon == std::string_view::npos) return true;
  }
  unsigned ignored = 0;
  return ParsePort(port, ignored);
}

std::optional<ServerOptions> ParseServerOptions(int argc, const char* const* argv,
                                                std::string& error) {
  ServerOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string_view name = argv[i];
    std::string_view value;
    const std::size_t equals = name.find('=');
    if (equals != std::string_view::npos) {
      // The value is cut out before `name` is shortened, because afterwards the position would lie
      // past its end. Splitting at the first "=" lets the value contain more of them.
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    if (name != "--port" && name != "--game-host" && name != "--extra-dir" && name != "--log") {
      error = "unknown option " + std::string(name);
      return std::nullopt;
    }
    if (equals == std::string_view::npos) {
      if (i + 1 == argc) {
        error = "option " + std::string(name) + " needs a value";
        return std::nullopt;
      }
      // Accepts "--port 80" besides "--port=80"; the extra increment keeps the value from being
      // read as an option. A repeated option overwrites the earlier value.
      value = argv[++i];
    }

    if (name == "--port") {
      if (!ParsePort(value, options.port)) {
        error = "port must be a number from 0 to 65535, not " + std::string(value);
        return std::nullopt;
      }
    } else if (name == "--game-host") {
      if (!IsHostAndPort(value)) {
        error = "game host must be HOST or HOST:PORT, not " + std::string(value);
        return std::nullopt;
      }
      options.gameHost = value;
    } else if (name == "--extra-dir") {
      options.extraDir = value;
    } else {
      // Only "--log" is left here, since unknown names were turned away above.
      options.logFile = value;
    }
  }
  return options;
}

}  // namespace demo
