#pragma once

// Conversions between the Unicode encodings that engine text meets: UTF-8 narrow strings,
// UTF-16 engine strings, UTF-32 and wide strings. wchar_t holds UTF-32 on Linux and UTF-16 on
// Windows; each build links the wide conversions of its own (wide_text_utf32.cc or
// wide_text_utf16.cc), and the rest is the same everywhere. Text
// comes from pages, the command line and the file system, so it may be ill-formed; every
// conversion replaces what it cannot read with U+FFFD instead of failing.

#include <string>
#include <string_view>

// Appends the UTF-16 form of `input` to `output`. Each maximal ill-formed subsequence becomes
// one U+FFFD, as the Unicode standard recommends. Returns false when something was replaced.
bool Utf8ToUtf16(std::string_view input, std::u16string& output);

// Appends the UTF-8 form of `input` to `output`. Each unpaired surrogate becomes U+FFFD.
// Returns false when something was replaced.
bool Utf16ToUtf8(std::u16string_view input, std::string& output);

// Appends the UTF-16 form of UTF-32 `input` to `output`. Surrogate values and values above
// U+10FFFF become U+FFFD. Returns false when something was replaced.
bool Utf32ToUtf16(std::u32string_view input, std::u16string& output);

// Appends the UTF-32 form of `input` to `output`. Each unpaired surrogate becomes U+FFFD.
// Returns false when something was replaced.
bool Utf16ToUtf32(std::u16string_view input, std::u32string& output);

// Appends the UTF-16 form of wide `input` to `output`. What is not a Unicode scalar value
// (a surrogate value or a value above U+10FFFF in UTF-32, an unpaired surrogate in UTF-16)
// becomes U+FFFD. Returns false when something was replaced.
bool WideToUtf16(std::wstring_view input, std::u16string& output);

// Appends the wide form of `input` to `output`. Each unpaired surrogate becomes U+FFFD.
// Returns false when something was replaced.
bool Utf16ToWide(std::u16string_view input, std::wstring& output);
