/*
 * Builds the addresses of the launcher's pages, letting a deployment file replace the host of each
 * while scheme and path stay fixed. LoadDeploymentFile reads the file's [hosts] group, checks each
 * host it finds there and writes the finished address into the global string that the table points
 * to. Code that reads an address before that call gets the built-in one.
 */
#include "host/endpoints.h"

#include <cstdio>
#include <fstream>
#include <map>

// These values are spelled out again in ENDPOINTS, from which LoadDeploymentFile rebuilds every
// address even without a file. A change made only here is lost once it has run.
std::string HOME_PAGE_URL = "https://" VELK_HOME_HOST "/velk";
std::string PAYMENT_PAGE_URL = "http://" VELK_PAYMENT_HOST "/?payway=10&name=velk";
std::string LOGIN_PAGE_URL = "http://" VELK_LOGIN_HOST "/zivoziz/velk/login/index.php";
std::string GAME_PAGE_URL = "http://" VELK_GAME_HOST "/velk-comm-new/index.html";

namespace {

// `key` is the name looked up in the [hosts] group, and `url` the global string that is
// overwritten.
struct Endpoint {
  const char* key;
  const char* builtInHost;
  const char* scheme;
  const char* pathAndQuery;
  std::string* url;
};

const Endpoint ENDPOINTS[] = {
    {"home", VELK_HOME_HOST, "https://", "/velk", &HOME_PAGE_URL},
    {"payment", VELK_PAYMENT_HOST, "http://", "/?payway=10&name=velk", &PAYMENT_PAGE_URL},
    {"login", VELK_LOGIN_HOST, "http://", "/zivoziz/velk/login/index.php", &LOGIN_PAGE_URL},
    {"game", VELK_GAME_HOST, "http://", "/velk-comm-new/index.html", &GAME_PAGE_URL},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetterOrDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool IsValidPort(const std::string& port) {
  // Five digits at most keep std::stoi below from overflowing; a number such as 99999 is left to
  // the range check. Refusing a leading zero also rules out port 0.
  if (port.empty() || port.size() > 5 || port[0] == '0') return false;
  for (char c : port) {
    if (!IsDigit(c)) return false;
  }
  const int value = std::stoi(port);
  return value >= 1 && value <= 65535;
}

// A DNS name: labels of letters, digits and inner hyphens, joined by dots. A dotted IPv4
// address is such a name as well, but its four numbers must each fit a byte.
bool IsValidHostName(const std::string& name) {
  if (name.empty() || name.size() > 253) return false;
  std::size_t start = 0;
  bool allNumeric = true;
  int labels = 0;
  // The bound includes the size itself so that a trailing dot is noticed: "a.b." comes back with
  // `start` at 4, finds an empty label and is refused.
  while (start <= name.size()) {
    std::size_t end = name.find('.', start);
    if (end == std::string::npos) end = name.size();
    const std::string label = name.substr(start, end - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
      return false;
    for (char c : label) {
      if (!IsLetterOrDigit(c) && c != '-') return false;
      if (!IsDigit(c)) allNumeric = false;
    }
    ++labels;
    start = end + 1;
  }
  // A single letter or hyphen makes it a DNS name, so "10.0.0.x" passes here without the byte
  // checks below.
  if (!allNumeric) return true;
  // Only digits: it must be a whole IPv4 address.
  if (labels != 4) return false;
  start = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t end = name.find('.', start);
    const std::string part = name.substr(start, end == std::string::npos ? end : end - start);
    if (part.size() > 3 || (part.size() > 1 && part[0] == '0') || std::stoi(part) > 255)
      return false;
    start = end + 1;
  }
  return true;
}

bool IsValidIpv6(const std::string& address) {
  // The longest form is eight groups of four hexadecimal digits with seven colons, 39 characters.
  if (address.empty() || address.size() > 39) return false;
  int colons = 0;
  for (char c : address) {
    if (c == ':') {
      ++colons;
    } else if (!IsHexDigit(c)) {
      return false;
    }
  }
  return colons >= 2 && colons <= 7;
}

// The carriage return is included because std::getline leaves it at the end of a line from a file
// with CRLF line ends.
std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Reads the keys of one group of a key file: "[group]" headers, "key=value" lines, and "#"
// comment lines, the subset of the format that the deployment file uses.
std::map<std::string, std::string> ReadGroup(std::ifstream& file, const std::string& group) {
  std::map<std::string, std::string> keys;
  std::string line;
  bool inGroup = false;
  while (std::getline(file, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      inGroup = line.substr(1, line.size() - 2) == group;
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!inGroup || equals == std::string::npos) continue;
    // The first "=" splits the line, so a value may contain more of them. When a key is repeated,
    // the last one wins.
    keys[Trim(line.substr(0, equals))] = Trim(line.substr(equals + 1));
  }
  return keys;
}

}  // namespace

bool IsValidHost(const std::string& host) {
  std::string name = host;
  std::string port;
  // Brackets set an IPv6 address apart from its port: "[::1]:8080" yields the address "::1" and
  // the port "8080".
  if (!host.empty() && host[0] == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string::npos) return false;
    const std::string rest = host.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return false;
      if (!IsValidPort(rest.substr(1))) return false;
    }
    return IsValidIpv6(host.substr(1, close - 1));
  }
  // An IPv6 address without brackets is refused: "::1" splits into the name ":" and the port "1",
  // and ":" is no host name.
  const std::size_t colon = host.rfind(':');
  if (colon != std::string::npos) {
    name = host.substr(0, colon);
    port = host.substr(colon + 1);
    if (!IsValidPort(port)) return false;
  }
  return IsValidHostName(name);
}

void LoadDeploymentFile(const std::string& path) {
  std::map<std::string, std::string> hosts;
  std::ifstream file(path);
  // A file that cannot be opened leaves the map empty, so each endpoint falls back to its built-in
  // host without a message.
  if (file) hosts = ReadGroup(file, "hosts");
  for (const Endpoint& endpoint : ENDPOINTS) {
    std::string host = endpoint.builtInHost;
    auto found = hosts.find(endpoint.key);
    if (found != hosts.end()) {
      // The host is pasted between scheme and path, and the check admits no slash, question mark
      // or at sign, so an entry cannot alter the path or query.
      if (IsValidHost(found->second)) {
        host = found->second;
      } else {
        std::fprintf(stderr,
                     "velk-launcher: %s: [hosts] %s=%s is not a host or host:port; using %s\n",
                     path.c_str(), endpoint.key, found->second.c_str(), endpoint.builtInHost);
      }
    }
    *endpoint.url = std::string(endpoint.scheme) + host + endpoint.pathAndQuery;
  }
}
