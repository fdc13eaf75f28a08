#pragma once

// The command line of demo-server.

#include <optional>
#include <string>
#include <string_view>

namespace demo {

struct ServerOptions {
  // 0 lets the system pick a free port.
  unsigned port = 0;
  // Host and optional port that a successful login redirects to; empty means the server itself.
  std::string gameHost;
  // Folder served below "/extra/"; empty serves nothing there.
  std::string extraDir;
  // File that receives one line per request; empty keeps no log.
  std::string logFile;
};

// Parses "--port N", "--game-host HOST[:PORT]", "--extra-dir DIR" and "--log FILE", each also
// accepted as "--name=value". Returns nothing and describes the first problem in `error` for an
// unknown option, a missing value, a port outside 0 to 65535 or a malformed game host.
std::optional<ServerOptions> ParseServerOptions(int argc, const char* const* argv,
                                                std::string& error);

// Tells whether `text` is a host name, an IPv4 address or a bracketed IPv6 address, optionally
// followed by ":" and a port. The game host goes into a Location header and an address, so
// anything else (spaces, slashes, line breaks, "@") is refused.
bool IsHostAndPort(std::string_view text);

}  // namespace demo
