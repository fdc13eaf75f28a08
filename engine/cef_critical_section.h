#pragma once

// The lock of the engine-facing objects: one operating-system mutex. It is not recursive, so a
// thread that already holds it must not lock it again.

#include <mutex>

class CefCriticalSection {
 public:
  CefCriticalSection() = default;
  CefCriticalSection(const CefCriticalSection&) = delete;
  CefCriticalSection& operator=(const CefCriticalSection&) = delete;

  // The lock must not be held when it is destroyed. The destructor is virtual so that a class
  // that extends the lock is destroyed whole.
  virtual ~CefCriticalSection() = default;

  // Blocks until the calling thread holds the lock.
  void Lock() { mutex.lock(); }

  // Gives the lock up; only the thread that holds it may call this.
  void Unlock() { mutex.unlock(); }

 private:
  std::mutex mutex;
};
