#include "common/endpoints.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>

#include "platform/files.h"

std::string HOME_PAGE_URL = "https://" VELK_HOME_HOST "/velk";
std::string PAYMENT_PAGE_URL = "http://" VELK_PAYMENT_HOST "/?payway=10&name=velk";
std::string LOGIN_PAGE_URL = "http://" VELK_LOGIN_HOST "/zivoziz/velk/login/index.php";
std::string GAME_PAGE_URL = "http://" VELK_GAME_HOST "/velk-comm-new/index.html";

namespace {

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

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetterOrDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsValidPort(const std::string& port) {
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

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The deployment file is a handful of lines; anything larger is not one.
constexpr std::size_t MAX_DEPLOYMENT_FILE_BYTES = 64 * 1024;

// Reads the deployment file whole, or says why it cannot be used. Only a regular file is read: a
// FIFO or a device could keep the launcher waiting before it shows anything, so the type is
// checked before the file is opened and again on the open file, whose opening never waits.
// Nothing, with an empty reason, when there is no file at all.
std::optional<std::string> ReadDeploymentFile(const std::string& path, std::string& reason) {
  std::string content;
  switch (platform::ReadRegularFile(path, MAX_DEPLOYMENT_FILE_BYTES, content)) {
    case platform::ReadFault::NoFault:
      return content;
    case platform::ReadFault::Missing:
      break;
    case platform::ReadFault::Unexaminable:
      reason = std::string("cannot be examined: ") + std::strerror(errno);
      break;
    case platform::ReadFault::Folder:
      reason = "is a folder, not a file";
      break;
    case platform::ReadFault::NotRegularFile:
      reason = "is not a regular file";
      break;
    case platform::ReadFault::Unopenable:
      reason = std::string("cannot be opened: ") + std::strerror(errno);
      break;
    case platform::ReadFault::TooLarge:
      reason = "is larger than 64 KiB";
      break;
    case platform::ReadFault::Unreadable:
      reason = std::string("cannot be read: ") + std::strerror(errno);
      break;
  }
  return std::nullopt;
}

// Reads the keys of one group of key-file text: "[group]" headers, "key=value" lines, blank
// lines and "#" comment lines, the subset of the format that the deployment file uses. Text that
// the format does not allow (a byte-order mark, a key before any group, a line that is none of
// these, a group that is not there) makes the whole file unusable, as it does for the format's
// own reader; `reason` then says what was wrong.
std::optional<std::map<std::string, std::string>> ReadGroup(const std::string& text,
                                                            const std::string& group,
                                                            std::string& reason) {
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    reason = "starts with a UTF-8 byte-order mark, which key files do not allow";
    return std::nullopt;
  }
  std::map<std::string, std::string> keys;
  std::istringstream lines(text);
  std::string line;
  bool inAnyGroup = false;
  bool inGroup = false;
  bool groupFound = false;
  for (int number = 1; std::getline(lines, line); ++number) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']' || line.size() < 3) {
        reason = "is not a key file: line " + std::to_string(number) + " is not a [group] header";
        return std::nullopt;
      }
      inAnyGroup = true;
      inGroup = line.substr(1, line.size() - 2) == group;
      groupFound = groupFound || inGroup;
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos || Trim(line.substr(0, equals)).empty()) {
      reason = "is not a key file: line " + std::to_string(number) + " is not key=value";
      return std::nullopt;
    }
    if (!inAnyGroup) {
      reason = "is not a key file: line " + std::to_string(number) + " comes before any [group]";
      return std::nullopt;
    }
    if (inGroup) keys[Trim(line.substr(0, equals))] = Trim(line.substr(equals + 1));
  }
  if (!groupFound) {
    reason = "has no [" + group + "] group";
    return std::nullopt;
  }
  return keys;
}

}  // namespace

bool IsValidHost(const std::string& host) {
  std::string name = host;
  std::string port;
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
  std::string reason;
  std::optional<std::string> text = ReadDeploymentFile(path, reason);
  if (text) {
    std::optional<std::map<std::string, std::string>> group = ReadGroup(*text, "hosts", reason);
    if (group) hosts = std::move(*group);
  }
  // A file that is there but cannot be used is one line; the built-in hosts stand for all four.
  if (!reason.empty()) {
    std::fprintf(stderr, "velk-launcher: %s %s; using the built-in hosts\n", path.c_str(),
                 reason.c_str());
  }
  for (const Endpoint& endpoint : ENDPOINTS) {
    std::string host = endpoint.builtInHost;
    auto found = hosts.find(endpoint.key);
    if (found != hosts.end()) {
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
