#pragma once

// Engine text: UTF-16 with its length. A CefString either owns its own buffer or is attached to
// a string field of an engine record, in which case reading it reads the field and assigning to
// it replaces the field's text with an owned copy that the record frees later. Narrow strings
// that carry engine text are UTF-8; wide strings are UTF-32 on Linux and UTF-16 on Windows.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/cef_string_types.h"

class CefStringBase {
 public:
  // An empty string that owns its buffer.
  CefStringBase() = default;

  // Owning copies of other text. Narrow text is read as UTF-8 and wide text as the system's wide
  // form; what cannot be read becomes U+FFFD. A null pointer gives an empty string.
  CefStringBase(const char* utf8);
  CefStringBase(const std::string& utf8);
  CefStringBase(const wchar_t* wide);
  CefStringBase(const std::wstring& wide);
  CefStringBase(const char16_t* utf16);
  CefStringBase(const std::u16string& utf16);

  // Attaches to a record's string field, which must outlive this object. Assignments write into
  // the field. Give the attached string a name (`CefString attached(&field);`): the statement
  // `CefString(&field) = text;` declares a reference named `field` instead of assigning.
  explicit CefStringBase(cef_string_t* field);

  // An owning copy of a field that may not be written, such as one of a const record.
  explicit CefStringBase(const cef_string_t* field);

  // A copy always owns its buffer, even when `other` is attached to a field.
  CefStringBase(const CefStringBase& other);

  // Takes over the buffer of an owning `other`, which is left empty; copies an attached one,
  // which is left as it was.
  CefStringBase(CefStringBase&& other) noexcept;

  // Frees the buffer when it is owned; an attached field keeps its text.
  ~CefStringBase();

  // Replaces the text (of the field, when attached) with a copy of `other`'s.
  CefStringBase& operator=(const CefStringBase& other);

  // Replaces the text (of the field, when attached) with `other`'s, taking over its buffer when
  // `other` owns it.
  CefStringBase& operator=(CefStringBase&& other) noexcept;

  // True when the text has no units.
  bool empty() const { return string->length == 0; }

  // The number of UTF-16 units.
  std::size_t length() const { return string->length; }

  // The units, zero-terminated when this object allocated them; never null.
  const char16_t* c_str() const { return string->str != nullptr ? string->str : u""; }

  // The units as a view that is valid until the text changes.
  std::u16string_view view() const { return {c_str(), length()}; }

  // The text as UTF-8. Unpaired surrogates become U+FFFD.
  std::string ToString() const;

  // The text as wide characters (UTF-32 on Linux, UTF-16 on Windows). Unpaired surrogates become
  // U+FFFD.
  std::wstring ToWString() const;

  // The text as UTF-16 units, unchanged.
  std::u16string ToString16() const { return std::u16string(view()); }

  // The leading decimal number of the text, read the way strtol reads it: white space is
  // skipped, an optional sign is taken, digits are read up to the first non-digit, and a text
  // without digits gives 0. A number outside the signed 32-bit range is clamped to its bounds.
  std::int32_t ToInt32() const;

  // The decimal form of `value`: a leading minus sign when negative, no grouping, no leading
  // zeros.
  static CefStringBase FromInt(std::int64_t value);

  // Empties the text (of the field, when attached).
  void clear() { cef_string_utf16_clear(string); }

  // Two strings are equal when their UTF-16 units are.
  friend bool operator==(const CefStringBase& left, const CefStringBase& right) {
    return left.view() == right.view();
  }

 private:
  // The buffer of an owning string; unused while attached.
  cef_string_t own{};
  // The text this object reads and writes: `own` or a record's field.
  cef_string_t* string = &own;
};

// The everyday name of engine text.
using CefString = CefStringBase;
