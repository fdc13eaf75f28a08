#include "engine/cef_ref_counted.h"

int CefRefCounted::AddRef() {
  // Taking a reference needs no ordering: the caller already holds one, so the object is alive.
  return refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int CefRefCounted::Release() {
  // Acquire-release makes every write made through other references visible to the thread that
  // destroys the object.
  const int count = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (count == 0) {
    delete this;
  }
  return count;
}

int CefRefCounted::GetRefCt() {
  return refCount.load(std::memory_order_acquire);
}
