#pragma once

// UTF-8, the launcher's text everywhere, to and from UTF-16, the Windows API's. Never included by
// portable code.

#include <string>

#include "base/utf_conversion.h"
#include "platform/win32/windows_api.h"

namespace platform::win32 {

// The UTF-16 form of UTF-8 text; false for bytes that are not UTF-8, which no Windows name or
// argument can carry, and for text that holds a zero character.
inline bool Widen(const std::string& text, std::wstring& wide) {
  wide.clear();
  if (text.empty()) return true;
  if (text.find('\0') != std::string::npos) return false;
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return false;
  wide.resize(static_cast<std::size_t>(length));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                      wide.data(), length);
  return true;
}

// The UTF-8 form of `length` UTF-16 units; an unpaired surrogate becomes U+FFFD.
inline std::string Narrow(const wchar_t* text, std::size_t length) {
  if (text == nullptr || length == 0) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), bytes.data(), size, nullptr,
                      nullptr);
  return bytes;
}

inline std::string Narrow(const std::wstring& text) {
  return Narrow(text.data(), text.size());
}

// The UTF-16 form of UTF-8 text that is only shown (a caption, a label, a row of the status
// panel), where refusing it would show nothing at all: each ill-formed sequence becomes one
// U+FFFD, by base/utf_conversion.h's rule, which the launcher's other text follows too.
inline std::wstring WidenReplacing(const std::string& text) {
  std::u16string units;
  Utf8ToUtf16(text, units);
  return std::wstring(units.begin(), units.end());
}

// The UTF-8 form of shown UTF-16 text, by the same rule: an unpaired surrogate becomes U+FFFD.
inline std::string NarrowReplacing(const std::wstring& text) {
  std::string utf8;
  Utf16ToUtf8(std::u16string(text.begin(), text.end()), utf8);
  return utf8;
}

}  // namespace platform::win32
