#pragma once

// The engine's C string records and the functions that fill and free them. A record carries its
// own destructor function, so whoever frees the record does not need to know who allocated the
// text; a record whose destructor is null does not own its text. Buffers allocated here always
// end in a zero unit that the length does not count.

#include <cstddef>

extern "C" {

// UTF-16 text of `length` units. `str` is null for an empty record.
struct cef_string_utf16_t {
  char16_t* str;
  std::size_t length;
  void (*dtor)(char16_t* str);
};

// UTF-8 text of `length` bytes. `str` is null for an empty record.
struct cef_string_utf8_t {
  char* str;
  std::size_t length;
  void (*dtor)(char* str);
};

// Engine text is UTF-16.
typedef cef_string_utf16_t cef_string_t;

// Replaces what `output` held with `length` units of `source`. With `copy` non-zero the record
// owns a new copy; with `copy` zero it only points at `source`, which must outlive it. `source`
// may alias the old text. Returns 1, or 0 (leaving `output` empty) when `source` is null but
// `length` is not 0 or the copy cannot be allocated.
int cef_string_utf16_set(const char16_t* source, std::size_t length, cef_string_utf16_t* output,
                         int copy);

// Frees the text if the record owns it and leaves the record empty.
void cef_string_utf16_clear(cef_string_utf16_t* string);

// Replaces what `output` held with the UTF-16 form of `length` bytes of UTF-8. Every ill-formed
// sequence becomes one U+FFFD. Returns 1 when the input was well-formed, 0 when something was
// replaced or the input could not be taken (null with a non-zero length, or no memory).
int cef_string_utf8_to_utf16(const char* source, std::size_t length, cef_string_utf16_t* output);

// Replaces what `output` held with the UTF-8 form of `length` UTF-16 units. Every unpaired
// surrogate becomes U+FFFD. Returns 1 when the input was well-formed, 0 when something was
// replaced or the input could not be taken.
int cef_string_utf16_to_utf8(const char16_t* source, std::size_t length, cef_string_utf8_t* output);

// Frees the text if the record owns it and leaves the record empty.
void cef_string_utf8_clear(cef_string_utf8_t* string);

}  // extern "C"
