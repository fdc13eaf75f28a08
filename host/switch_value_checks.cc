#include "host/switch_value_checks.h"

#include <cstddef>

namespace {

// The longest locale name accepted; real ones are far shorter, and the header stays small.
constexpr std::size_t MAX_LOCALE_LENGTH = 64;

// Character classes of the tag grammar itself, independent of the process locale.
bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAsciiAlphanumeric(char c) {
  return IsAsciiLetter(c) || (c >= '0' && c <= '9');
}

// True when `part` is one or more ASCII letters, digits or "-": a codeset or a modifier.
bool IsLocaleQualifier(const std::string& part) {
  if (part.empty()) return false;
  for (const char c : part) {
    if (!IsAsciiAlphanumeric(c) && c != '-') return false;
  }
  return true;
}

}  // namespace

bool IsLocaleName(const std::string& value) {
  if (value.empty() || value.size() > MAX_LOCALE_LENGTH) return false;
  std::string tag = value;
  const std::size_t at = tag.find('@');
  if (at != std::string::npos) {
    if (!IsLocaleQualifier(tag.substr(at + 1))) return false;
    tag.resize(at);
  }
  const std::size_t dot = tag.find('.');
  if (dot != std::string::npos) {
    if (!IsLocaleQualifier(tag.substr(dot + 1))) return false;
    tag.resize(dot);
  }
  std::size_t subtag = 0;
  std::size_t length = 0;
  bool letters = true;
  for (std::size_t i = 0; i <= tag.size(); ++i) {
    const bool end = i == tag.size() || tag[i] == '-' || tag[i] == '_';
    if (!end) {
      if (!IsAsciiAlphanumeric(tag[i])) return false;
      if (!IsAsciiLetter(tag[i])) letters = false;
      ++length;
      continue;
    }
    const bool fits =
        subtag == 0 ? (letters && length >= 2 && length <= 3) : (length >= 1 && length <= 8);
    if (!fits) return false;
    ++subtag;
    length = 0;
    letters = true;
  }
  return true;
}

bool HasNoControlCharacters(const std::string& value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    if (byte < 0x20 || byte == 0x7F) return false;
    // U+0080 to U+009F are encoded as 0xC2 0x80 to 0xC2 0x9F.
    if (byte == 0xC2 && i + 1 < value.size()) {
      const auto next = static_cast<unsigned char>(value[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return false;
    }
  }
  return true;
}
