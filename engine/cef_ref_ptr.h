#pragma once

// A counted reference to an engine object. Holding a CefRefPtr holds one reference: copying adds
// one, destruction drops one, and assignment takes the new reference before it drops the old
// one, so assigning an object that only the old one keeps alive is safe.

#include <concepts>
#include <cstddef>
#include <utility>

template <class T>
class CefRefPtr {
 public:
  // An empty reference.
  constexpr CefRefPtr() noexcept = default;
  constexpr CefRefPtr(std::nullptr_t) noexcept {}

  // Takes a new reference to `object`, which may be null.
  CefRefPtr(T* object) : object(object) {
    if (object != nullptr) {
      object->AddRef();
    }
  }

  // Takes a new reference to what `other` holds.
  CefRefPtr(const CefRefPtr& other) : CefRefPtr(other.object) {}
  template <class U>
  requires std::convertible_to<U*, T*> CefRefPtr(const CefRefPtr<U>& other)
      : CefRefPtr(other.get()) {}

  // Takes over the reference of `other`, which is left empty. The count does not change.
  CefRefPtr(CefRefPtr&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
  template <class U>
  requires std::convertible_to<U*, T*> CefRefPtr(CefRefPtr<U>&& other)
  noexcept : object(other.Detach()) {}

  // Drops the held reference, if any.
  ~CefRefPtr() {
    if (object != nullptr) {
      object->Release();
    }
  }

  // Takes a reference to `other` first and then drops the one held before.
  CefRefPtr& operator=(T* other) {
    if (other != nullptr) {
      other->AddRef();
    }
    T* old = std::exchange(object, other);
    if (old != nullptr) {
      old->Release();
    }
    return *this;
  }
  CefRefPtr& operator=(const CefRefPtr& other) { return *this = other.object; }

  // Takes over the reference of `other` and drops the one held before.
  CefRefPtr& operator=(CefRefPtr&& other) noexcept {
    CefRefPtr taken(std::move(other));
    swap(taken);
    return *this;
  }

  // The held object, or null. The pointer is valid only while a reference is held.
  T* get() const noexcept { return object; }
  T* operator->() const noexcept { return object; }
  T& operator*() const noexcept { return *object; }
  explicit operator bool() const noexcept { return object != nullptr; }

  // Exchanges the held references without touching the counts.
  void swap(CefRefPtr& other) noexcept { std::swap(object, other.object); }

  // Gives up the held reference without dropping it; the caller becomes its owner. Used by the
  // converting move, which passes the reference on unchanged.
  T* Detach() noexcept { return std::exchange(object, nullptr); }

  // Two references are equal when they hold the same object viewed as the same interface.
  friend bool operator==(const CefRefPtr& left, const CefRefPtr& right) noexcept {
    return left.object == right.object;
  }
  friend bool operator==(const CefRefPtr& left, std::nullptr_t) noexcept {
    return left.object == nullptr;
  }

 private:
  T* object = nullptr;
};
