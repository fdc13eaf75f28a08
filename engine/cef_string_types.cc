#include "engine/cef_string_types.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/utf_conversion.h"

namespace {

void FreeUtf16(char16_t* text) {
  std::free(text);
}
void FreeUtf8(char* text) {
  std::free(text);
}

// Copies `length` units into a new zero-terminated buffer, or gives null when out of memory.
template <class Unit>
Unit* CopyUnits(const Unit* source, std::size_t length) {
  auto* copy = static_cast<Unit*>(std::malloc((length + 1) * sizeof(Unit)));
  if (copy != nullptr) {
    std::memcpy(copy, source, length * sizeof(Unit));
    copy[length] = Unit{};
  }
  return copy;
}

// Frees whatever the record owns and leaves it empty.
template <class Record>
void ClearRecord(Record* record) {
  if (record->dtor != nullptr && record->str != nullptr) {
    record->dtor(record->str);
  }
  record->str = nullptr;
  record->length = 0;
  record->dtor = nullptr;
}

// Stores an owned copy of `text` in the record; gives false when out of memory. Empty text
// leaves the record empty rather than allocating a buffer for nothing.
template <class Record, class Unit, class Free>
bool StoreCopy(Record* record, const Unit* text, std::size_t length, Free free) {
  if (length == 0) {
    ClearRecord(record);
    return true;
  }
  Unit* copy = CopyUnits(text, length);
  ClearRecord(record);
  if (copy == nullptr) {
    return false;
  }
  record->str = copy;
  record->length = length;
  record->dtor = free;
  return true;
}

}  // namespace

extern "C" {

int cef_string_utf16_set(const char16_t* source, std::size_t length, cef_string_utf16_t* output,
                         int copy) {
  if (source == nullptr && length != 0) {
    ClearRecord(output);
    return 0;
  }
  if (copy != 0) {
    // The copy is made before the old text is freed, because `source` may be that text.
    return StoreCopy(output, source, length, FreeUtf16) ? 1 : 0;
  }
  if (output->str != source) {
    ClearRecord(output);
  }
  output->str = const_cast<char16_t*>(source);
  output->length = length;
  output->dtor = nullptr;
  return 1;
}

void cef_string_utf16_clear(cef_string_utf16_t* string) {
  ClearRecord(string);
}

int cef_string_utf8_to_utf16(const char* source, std::size_t length, cef_string_utf16_t* output) {
  if (source == nullptr && length != 0) {
    ClearRecord(output);
    return 0;
  }
  std::u16string converted;
  const bool wellFormed = Utf8ToUtf16(std::string_view(source, length), converted);
  const bool stored = StoreCopy(output, converted.data(), converted.size(), FreeUtf16);
  return wellFormed && stored ? 1 : 0;
}

int cef_string_utf16_to_utf8(const char16_t* source, std::size_t length,
                             cef_string_utf8_t* output) {
  if (source == nullptr && length != 0) {
    ClearRecord(output);
    return 0;
  }
  std::string converted;
  const bool wellFormed = Utf16ToUtf8(std::u16string_view(source, length), converted);
  const bool stored = StoreCopy(output, converted.data(), converted.size(), FreeUtf8);
  return wellFormed && stored ? 1 : 0;
}

void cef_string_utf8_clear(cef_string_utf8_t* string) {
  ClearRecord(string);
}

}  // extern "C"
