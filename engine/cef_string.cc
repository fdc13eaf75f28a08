#include "engine/cef_string.h"

#include <algorithm>
#include <limits>

#include "base/utf_conversion.h"

CefStringBase::CefStringBase(const char* utf8) {
  if (utf8 != nullptr) {
    cef_string_utf8_to_utf16(utf8, std::char_traits<char>::length(utf8), string);
  }
}

CefStringBase::CefStringBase(const std::string& utf8) {
  cef_string_utf8_to_utf16(utf8.data(), utf8.size(), string);
}

CefStringBase::CefStringBase(const wchar_t* wide)
    : CefStringBase(wide != nullptr ? std::wstring(wide) : std::wstring()) {}

CefStringBase::CefStringBase(const std::wstring& wide) {
  std::u16string converted;
  WideToUtf16(wide, converted);
  // The last argument asks for a copy, which is needed because `converted` dies when the
  // constructor returns.
  cef_string_utf16_set(converted.data(), converted.size(), string, 1);
}

CefStringBase::CefStringBase(const char16_t* utf16) {
  if (utf16 != nullptr) {
    cef_string_utf16_set(utf16, std::char_traits<char16_t>::length(utf16), string, 1);
  }
}

CefStringBase::CefStringBase(const std::u16string& utf16) {
  cef_string_utf16_set(utf16.data(), utf16.size(), string, 1);
}

// Only `string` is redirected; `own` stays empty, so the destructor has nothing to free for an
// attached object.
CefStringBase::CefStringBase(cef_string_t* field) : string(field) {}

CefStringBase::CefStringBase(const cef_string_t* field) {
  cef_string_utf16_set(field->str, field->length, string, 1);
}

CefStringBase::CefStringBase(const CefStringBase& other) {
  cef_string_utf16_set(other.string->str, other.string->length, string, 1);
}

CefStringBase::CefStringBase(CefStringBase&& other) noexcept {
  if (other.string == &other.own) {
    // `string` is not taken from `other`, because it would then point into that object instead of
    // this one.
    own = other.own;
    // Forgets the buffer without freeing it; otherwise both destructors would free the same text.
    other.own = cef_string_t{};
  } else {
    cef_string_utf16_set(other.string->str, other.string->length, string, 1);
  }
}

CefStringBase::~CefStringBase() {
  cef_string_utf16_clear(&own);
}

CefStringBase& CefStringBase::operator=(const CefStringBase& other) {
  // The set function copies before it frees, so assigning a string to itself keeps its text.
  cef_string_utf16_set(other.string->str, other.string->length, string, 1);
  return *this;
}

CefStringBase& CefStringBase::operator=(CefStringBase&& other) noexcept {
  // Without this check, an owning string moved to itself would free its text and end up empty.
  if (this == &other) {
    return *this;
  }
  if (other.string == &other.own) {
    cef_string_utf16_clear(string);
    *string = other.own;
    other.own = cef_string_t{};
  } else {
    cef_string_utf16_set(other.string->str, other.string->length, string, 1);
  }
  return *this;
}

std::string CefStringBase::ToString() const {
  std::string converted;
  Utf16ToUtf8(view(), converted);
  return converted;
}

std::wstring CefStringBase::ToWString() const {
  std::wstring converted;
  Utf16ToWide(view(), converted);
  return converted;
}

std::int32_t CefStringBase::ToInt32() const {
  const std::u16string_view text = view();
  std::size_t position = 0;
  // The white space of the classic locale, which is what strtol skips there.
  while (position < text.size() &&
         (text[position] == u' ' || (text[position] >= u'\t' && text[position] <= u'\r'))) {
    ++position;
  }
  bool negative = false;
  if (position < text.size() && (text[position] == u'+' || text[position] == u'-')) {
    negative = text[position] == u'-';
    ++position;
  }
  // The magnitude saturates just past the 32-bit range, so any number of digits is safe.
  constexpr std::int64_t LIMIT = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  while (position < text.size() && text[position] >= u'0' && text[position] <= u'9') {
    // Capping at 2147483648, one above the largest result, leaves room for the smallest negative
    // one. For "-99999999999" the tenth digit makes 9999999999, which is capped; the eleventh is
    // capped again, and negating gives -2147483648. Without the minus sign, the final clamp gives
    // 2147483647.
    magnitude = std::min(magnitude * 10 + (text[position] - u'0'), LIMIT);
    ++position;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

CefStringBase CefStringBase::FromInt(std::int64_t value) {
  return CefStringBase(std::to_string(value));
}
