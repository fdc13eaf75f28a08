#pragma once

// The publisher's four web endpoints. Scheme, path and query are fixed; the hosts are the
// deployment's. They start as the built-in defaults and are set once at start-up, from the
// deployment file, before the engine or any other thread starts; after that they never change,
// so engine threads read them without a lock.

#include <string>

extern std::string HOME_PAGE_URL;     // https://<home>/velk
extern std::string PAYMENT_PAGE_URL;  // http://<payment>/?payway=10&name=velk
extern std::string LOGIN_PAGE_URL;    // http://<login>/zivoziz/velk/login/index.php
extern std::string GAME_PAGE_URL;     // http://<game>/velk-comm-new/index.html

// Name of the deployment file, looked up beside the executable.
constexpr const char* DEPLOYMENT_FILE = "deployment.ini";

// True for "host" or "host:port": a DNS host name, a dotted IPv4 address or a bracketed IPv6
// address, then optionally ":" and a port from 1 to 65535. Nothing else is a host.
bool IsValidHost(const std::string& host);

// Sets the four endpoints from the built-in hosts, then from the [hosts] group of the deployment
// file at `path` (keys home, payment, login, game). A missing file keeps the built-in hosts
// silently. A file that cannot be used keeps all four built-in hosts and writes one line to
// standard error saying what was wrong: a folder, FIFO or device (never opened, so it cannot
// hold the launcher up), a file that cannot be read or is larger than 64 KiB, a UTF-8
// byte-order mark, a line that is not key-file syntax, a key before any group, or no [hosts]
// group. A malformed value keeps its built-in host and writes one line to standard error.
void LoadDeploymentFile(const std::string& path);
