#pragma once

// The little COM the binding needs, since MinGW-w64 has no WRL: a counted pointer to a COM
// interface, a base that counts references and answers QueryInterface for one interface, and
// event and completion handlers that forward Invoke to a function. The SDK defines each
// interface's IID as a constant (IID_ICoreWebView2...), so every object names its IID.

#include <atomic>
#include <functional>
#include <type_traits>
#include <utility>

#include "engine/webview2/webview2_api.h"

namespace engine_webview2 {

// Holds one reference to a COM object and releases it when it is dropped.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes a new reference of its own to `object`, which may be null.
  ComPtr(T* object) : object(object) {  // NOLINT: converting, as a raw pointer would
    if (object != nullptr) object->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.object) {}
  ComPtr(ComPtr&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(object, other.object);
    return *this;
  }
  ~ComPtr() {
    if (object != nullptr) object->Release();
  }

  // Takes over a reference the caller already holds (one a creating function or an out-parameter
  // gave), without adding one.
  static ComPtr Adopt(T* object) {
    ComPtr pointer;
    pointer.object = object;
    return pointer;
  }

  T* get() const { return object; }
  T* operator->() const { return object; }
  explicit operator bool() const { return object != nullptr; }

  // The slot of an out-parameter that hands back a new reference; what was held is released
  // first.
  T** Receive() {
    *this = ComPtr();
    return &object;
  }

  // Asks the object for another of its interfaces; null when it has none.
  template <typename Other>
  ComPtr<Other> As(const IID& iid) const {
    ComPtr<Other> other;
    if (object != nullptr) object->QueryInterface(iid, reinterpret_cast<void**>(other.Receive()));
    return other;
  }

 private:
  T* object = nullptr;
};

// A COM object of ours implementing `Interface` (and IUnknown) with an atomic count that starts
// at 1, the creator's reference, and destroys the object at 0.
template <typename Interface>
class ComObject : public Interface {
 public:
  explicit ComObject(const IID& iid) : iid(iid) {}
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  // Answers for IUnknown and `Interface` only, with a new reference.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID requested, void** result) override {
    if (result == nullptr) return E_POINTER;
    if (IsEqualIID(requested, IID_IUnknown) || IsEqualIID(requested, iid)) {
      *result = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *result = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --count;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComObject() = default;

 private:
  const IID& iid;
  std::atomic<ULONG> count{1};
};

// An event or completion handler whose Invoke(Args...) calls a function. WebView2 calls it on
// the thread that registered it, the user-interface thread.
template <typename Interface, typename... Args>
class Handler final : public ComObject<Interface> {
 public:
  Handler(const IID& iid, std::function<HRESULT(Args...)> invoke)
      : ComObject<Interface>(iid), invoke(std::move(invoke)) {}

  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return invoke(args...); }

 private:
  const std::function<HRESULT(Args...)> invoke;
};

// A new handler for `Interface` calling `invoke`, held by the returned pointer.
template <typename Interface, typename... Args>
ComPtr<Interface> MakeHandler(const IID& iid,
                              std::type_identity_t<std::function<HRESULT(Args...)>> invoke) {
  return ComPtr<Interface>::Adopt(new Handler<Interface, Args...>(iid, std::move(invoke)));
}

}  // namespace engine_webview2
