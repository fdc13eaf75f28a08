#pragma once

// Holds a CefCriticalSection for the lifetime of a block, so that every path out of the block,
// early returns included, gives the lock up.

#include "engine/cef_critical_section.h"

class CefScopedLock {
 public:
  // Takes `lock`, which must outlive this guard.
  explicit CefScopedLock(CefCriticalSection& lock) : lock(lock) { lock.Lock(); }
  CefScopedLock(const CefScopedLock&) = delete;
  CefScopedLock& operator=(const CefScopedLock&) = delete;

  // Gives the lock up.
  ~CefScopedLock() { lock.Unlock(); }

 private:
  CefCriticalSection& lock;
};
