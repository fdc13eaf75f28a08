// Wide strings where wchar_t holds UTF-16, as on Windows. The units pass through unchanged
// except unpaired surrogates, which become U+FFFD, as they do in every other conversion.

#include "base/utf_conversion.h"

static_assert(sizeof(wchar_t) == 2, "this build's wide strings are expected to hold UTF-16");

namespace {

// `input` with each unpaired surrogate replaced; false when one was.
template <typename To, typename From>
bool CopyWellFormed(std::basic_string_view<From> input, std::basic_string<To>& output) {
  std::u32string values;
  const bool wellFormed = Utf16ToUtf32(std::u16string(input.begin(), input.end()), values);
  std::u16string units;
  Utf32ToUtf16(values, units);
  output.append(units.begin(), units.end());
  return wellFormed;
}

}  // namespace

bool WideToUtf16(std::wstring_view input, std::u16string& output) {
  return CopyWellFormed(input, output);
}

bool Utf16ToWide(std::u16string_view input, std::wstring& output) {
  return CopyWellFormed(input, output);
}
