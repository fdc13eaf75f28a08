#pragma once

// An engine record with value semantics over its C struct. The C struct is what the engine
// reads; this wrapper makes a new record all zero (apart from what the traits' Init sets, such
// as a size value), makes every copy deep so that no two records share a string buffer, and
// frees the record's strings when it is destroyed.
//
// A traits type gives:
//   using struct_type = the C struct;
//   static void Init(struct_type& record);   // sets what is not zero in a new record
//   static constexpr cef_string_t struct_type::* STRING_FIELDS[] = {...};  // every string field

#include "engine/cef_string_types.h"

template <class Traits>
class CefStructBase : public Traits::struct_type {
 public:
  using struct_type = typename Traits::struct_type;

  // A new record: all zero, then the traits' Init.
  CefStructBase() : struct_type{} { Traits::Init(*this); }

  // A deep copy of `other`.
  CefStructBase(const CefStructBase& other) : CefStructBase() { CopyFrom(other); }

  // A deep copy of a C record, whose strings stay with their owner.
  explicit CefStructBase(const struct_type& other) : CefStructBase() { CopyFrom(other); }

  // Frees this record's strings and then copies `other` deeply.
  CefStructBase& operator=(const CefStructBase& other) {
    if (this != &other) {
      CopyFrom(other);
    }
    return *this;
  }

  // Frees the record's strings.
  ~CefStructBase() { ClearStrings(); }

 private:
  // Frees every string the record owns and leaves those fields empty.
  void ClearStrings() {
    for (auto field : Traits::STRING_FIELDS) {
      cef_string_utf16_clear(&(this->*field));
    }
  }

  // Replaces the whole record with `other`, giving each string field a copy of its own.
  void CopyFrom(const struct_type& other) {
    ClearStrings();
    static_cast<struct_type&>(*this) = other;
    // The plain copy shares `other`'s buffers; each string field gets a copy of its own instead.
    for (auto field : Traits::STRING_FIELDS) {
      this->*field = cef_string_t{};
      cef_string_utf16_set((other.*field).str, (other.*field).length, &(this->*field), 1);
    }
  }
};
