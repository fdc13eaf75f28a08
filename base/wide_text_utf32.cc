// Wide strings where wchar_t holds UTF-32, as on Linux.

#include "base/utf_conversion.h"

// Copies wide text through char32_t strings, a distinct type even at equal size, so the UTF-32
// conversions do the checking.
static_assert(sizeof(wchar_t) == 4, "this build's wide strings are expected to hold UTF-32");

bool WideToUtf16(std::wstring_view input, std::u16string& output) {
  return Utf32ToUtf16(std::u32string(input.begin(), input.end()), output);
}

bool Utf16ToWide(std::u16string_view input, std::wstring& output) {
  std::u32string values;
  const bool wellFormed = Utf16ToUtf32(input, values);
  // Runs even after a replacement; false only reports it.
  output.append(values.begin(), values.end());
  return wellFormed;
}
