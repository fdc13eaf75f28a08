#pragma once

// The one implementation of reference counting that every concrete engine-facing class shares.
// Every interface derives virtually from CefBase, so a class that derives from several
// interfaces and from CefRefCounted has a single CefBase whose counting operations are the ones
// defined here; the class writes no counting code of its own.

#include <atomic>

#include "engine/cef_base.h"

class CefRefCounted : public virtual CefBase {
 public:
  CefRefCounted(const CefRefCounted&) = delete;
  CefRefCounted& operator=(const CefRefCounted&) = delete;

  // Adds one to the count atomically and returns the new count.
  int AddRef() final;

  // Subtracts one atomically, destroys the object when the count reaches 0 and returns the new
  // count.
  int Release() final;

  // Returns the current count.
  int GetRefCt() final;

 protected:
  // A new object has no reference; the first holder takes one.
  CefRefCounted() = default;
  ~CefRefCounted() override = default;

 private:
  std::atomic<int> refCount{0};
};
