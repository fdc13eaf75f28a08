#include "client/popup_address.h"

namespace {

constexpr char DEVTOOLS_MARKER[] = "chrome-devtools:";

// Letter tests of the URL grammar itself, independent of the process locale.
bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}
char ToAsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool IsDevToolsAddress(const std::string& url) {
  return url.find(DEVTOOLS_MARKER) != std::string::npos;
}

std::optional<std::string> ParseScheme(const std::string& url) {
  if (url.empty() || !IsAsciiLetter(url[0])) return std::nullopt;
  std::string scheme;
  for (const char c : url) {
    if (c == ':') return scheme;
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.') break;
    scheme += ToAsciiLower(c);
  }
  return std::nullopt;
}

bool MayOpenOnDesktop(const std::string& url) {
  const std::optional<std::string> scheme = ParseScheme(url);
  return scheme == "http" || scheme == "https";
}
