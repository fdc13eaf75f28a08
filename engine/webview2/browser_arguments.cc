/*
 * Turns a proxy answer into one browser switch, and a locale into a language tag. Text is trimmed
 * and checked character by character before it is joined to a switch, so a refused value leaves
 * the arguments empty and fills in the problem instead. The functions share no state and can be
 * called in any order.
 */
#include "engine/webview2/browser_arguments.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace engine_webview2 {

namespace {

bool IsSpace(char c) {
  // The cast matters: a negative char passed to std::isspace is undefined behaviour.
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// What a proxy entry is made of: host names, IPv4 and bracketed IPv6 addresses, ports, the
// scheme's "=" and "://".
bool IsProxyEntryCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
         std::string_view(".-_:[]=/").find(c) != std::string_view::npos;
}

// An address as the browser process takes it in a switch: printable ASCII without white space,
// quotes or backslashes, which its command-line parsing would treat as the switch's end or
// escape.
bool IsPlainAddressCharacter(char c) {
  // Bytes above 0x7f fail whether char is signed or not: as negative values they miss the first
  // test, as positive ones the second.
  return c > ' ' && c < 0x7f && c != '"' && c != '\\';
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace

ProxyArguments BuildProxyArguments(ProxyType type, const std::string& list) {
  switch (type) {
    case PROXY_TYPE_DIRECT:
      return {"--no-proxy-server", ""};
    case PROXY_TYPE_NAMED: {
      std::string entries;
      std::string_view rest = list;
      while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        const std::string_view entry = Trim(rest.substr(0, end));
        // Without a further ";" the rest becomes empty, which ends the loop; end + 1 would wrap to
        // 0 and repeat the same entry forever.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (entry.empty()) continue;
        // Trim strips only the ends, so a space inside an entry fails here, and one bad entry
        // discards those already gathered.
        if (!std::all_of(entry.begin(), entry.end(), IsProxyEntryCharacter)) {
          return {"", "the proxy entry \"" + std::string(entry) + "\" cannot be read"};
        }
        // Skipped empty entries leave no stray separator: " a:80 ;; b:81" gives "a:80;b:81".
        if (!entries.empty()) entries += ';';
        entries += entry;
      }
      if (entries.empty()) return {"", "the proxy list is empty"};
      return {"--proxy-server=" + entries, ""};
    }
    case PROXY_TYPE_PAC: {
      const std::string_view address = Trim(list);
      const bool knownScheme = StartsWith(address, "http://") || StartsWith(address, "https://") ||
                               StartsWith(address, "file:") || StartsWith(address, "data:");
      if (address.empty() || !knownScheme ||
          !std::all_of(address.begin(), address.end(), IsPlainAddressCharacter)) {
        return {"", "the proxy script's address \"" + list + "\" cannot be used"};
      }
      return {"--proxy-pac-url=" + std::string(address), ""};
    }
  }
  return {"", "the proxy answer is of no known type"};
}

std::string LanguageTag(const std::string& locale) {
  std::string tag = locale.substr(0, locale.find_first_of(".@"));
  for (char& c : tag) {
    if (c == '_') c = '-';
    if (c != '-' && std::isalnum(static_cast<unsigned char>(c)) == 0) return {};
  }
  // A missing part shows up as an edge hyphen: "_US" becomes "-US" and is refused.
  if (!tag.empty() && (tag.front() == '-' || tag.back() == '-')) return {};
  return tag;
}

}  // namespace engine_webview2
