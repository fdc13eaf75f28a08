/*
 * Classifies addresses by their text alone, without decoding anything; the desktop check rests
 * entirely on the scheme parser's answer.
 */
#include "client/popup_address.h"

#include <cstddef>

namespace {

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

bool IsBlankAddress(const std::string& url) {
  constexpr char BLANK[] = "about:blank";
  if (url.empty()) return true;
  // sizeof counts the terminating zero, so exactly 11 characters pass and BLANK[i] stays in range.
  if (url.size() != sizeof(BLANK) - 1) return false;
  for (std::size_t i = 0; i < url.size(); ++i) {
    if (ToAsciiLower(url[i]) != BLANK[i]) return false;
  }
  return true;
}

std::optional<std::string> ParseScheme(const std::string& url) {
  if (url.empty() || !IsAsciiLetter(url[0])) return std::nullopt;
  std::string scheme;
  for (const char c : url) {
    if (c == ':') return scheme;
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.') break;
    scheme += ToAsciiLower(c);
  }
  // No colon ended the run: "a/b:c" stops at the slash.
  return std::nullopt;
}

bool MayOpenOnDesktop(const std::string& url) {
  const std::optional<std::string> scheme = ParseScheme(url);
  // An empty optional equals neither string, so no scheme means false.
  return scheme == "http" || scheme == "https";
}
