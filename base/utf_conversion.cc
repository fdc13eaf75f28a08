#include "base/utf_conversion.h"

#include <cstdint>

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

bool IsSurrogate(char32_t value) {
  return value >= 0xD800 && value <= 0xDFFF;
}
bool IsLeadSurrogate(char32_t value) {
  return value >= 0xD800 && value <= 0xDBFF;
}
bool IsTrailSurrogate(char32_t value) {
  return value >= 0xDC00 && value <= 0xDFFF;
}

void AppendUtf16(char32_t value, std::u16string& output) {
  if (value < 0x10000) {
    output.push_back(static_cast<char16_t>(value));
  } else {
    value -= 0x10000;
    output.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
    output.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
  }
}

void AppendUtf8(char32_t value, std::string& output) {
  if (value < 0x80) {
    output.push_back(static_cast<char>(value));
  } else if (value < 0x800) {
    output.push_back(static_cast<char>(0xC0 | (value >> 6)));
    output.push_back(static_cast<char>(0x80 | (value & 0x3F)));
  } else if (value < 0x10000) {
    output.push_back(static_cast<char>(0xE0 | (value >> 12)));
    output.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    output.push_back(static_cast<char>(0x80 | (value & 0x3F)));
  } else {
    output.push_back(static_cast<char>(0xF0 | (value >> 18)));
    output.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
    output.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    output.push_back(static_cast<char>(0x80 | (value & 0x3F)));
  }
}

// Reads one code point of UTF-16 at `position` and moves past it. An unpaired surrogate reads
// as U+FFFD and clears `wellFormed`.
char32_t ReadUtf16(std::u16string_view input, std::size_t& position, bool& wellFormed) {
  const char32_t first = input[position++];
  if (!IsSurrogate(first)) {
    return first;
  }
  if (IsLeadSurrogate(first) && position < input.size() && IsTrailSurrogate(input[position])) {
    const char32_t second = input[position++];
    return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
  }
  wellFormed = false;
  return REPLACEMENT;
}

}  // namespace

bool Utf8ToUtf16(std::string_view input, std::u16string& output) {
  bool wellFormed = true;
  std::size_t position = 0;
  while (position < input.size()) {
    const auto lead = static_cast<std::uint8_t>(input[position]);
    if (lead < 0x80) {
      output.push_back(lead);
      ++position;
      continue;
    }
    // The number of continuation bytes and the range of the first of them. The narrowed ranges
    // after E0, ED, F0 and F4 exclude overlong forms, surrogates and values above U+10FFFF, so
    // they are rejected at the first byte that cannot belong to a valid sequence.
    int continuations = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      continuations = 1;
      value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      continuations = 2;
      value = lead & 0x0F;
      low = lead == 0xE0 ? 0xA0 : 0x80;
      high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      continuations = 3;
      value = lead & 0x07;
      low = lead == 0xF0 ? 0x90 : 0x80;
      high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
      // A stray continuation byte or a byte that never starts a sequence.
      output.push_back(static_cast<char16_t>(REPLACEMENT));
      wellFormed = false;
      ++position;
      continue;
    }
    ++position;
    bool complete = true;
    for (int index = 0; index < continuations; ++index) {
      if (position >= input.size()) {
        complete = false;
        break;
      }
      const auto next = static_cast<std::uint8_t>(input[position]);
      if (next < low || next > high) {
        complete = false;
        break;
      }
      value = (value << 6) | (next & 0x3F);
      ++position;
      low = 0x80;
      high = 0xBF;
    }
    if (complete) {
      AppendUtf16(value, output);
    } else {
      // The bytes read so far form one maximal ill-formed subsequence; the byte that broke it
      // is read again as the start of what follows.
      output.push_back(static_cast<char16_t>(REPLACEMENT));
      wellFormed = false;
    }
  }
  return wellFormed;
}

bool Utf16ToUtf8(std::u16string_view input, std::string& output) {
  bool wellFormed = true;
  std::size_t position = 0;
  while (position < input.size()) {
    AppendUtf8(ReadUtf16(input, position, wellFormed), output);
  }
  return wellFormed;
}

bool Utf32ToUtf16(std::u32string_view input, std::u16string& output) {
  bool wellFormed = true;
  for (char32_t value : input) {
    if (IsSurrogate(value) || value > 0x10FFFF) {
      value = REPLACEMENT;
      wellFormed = false;
    }
    AppendUtf16(value, output);
  }
  return wellFormed;
}

bool Utf16ToUtf32(std::u16string_view input, std::u32string& output) {
  bool wellFormed = true;
  std::size_t position = 0;
  while (position < input.size()) {
    output.push_back(ReadUtf16(input, position, wellFormed));
  }
  return wellFormed;
}
