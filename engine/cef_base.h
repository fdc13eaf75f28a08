#pragma once

// The counted base of every engine interface. The engine and the launcher hand objects to each
// other across threads, so an object lives exactly as long as its last holder, and the count is
// the only thing that decides it.

class CefBase {
 public:
  // Counted objects are destroyed through the base, by whichever holder releases last.
  virtual ~CefBase() = default;

  // Takes one more reference. Safe from any thread. Returns the count after the increment.
  virtual int AddRef() = 0;

  // Drops one reference and destroys the object when none is left. Safe from any thread.
  // Returns the count after the decrement; the object must not be touched when that is 0.
  virtual int Release() = 0;

  // The current count. It may already be stale when another thread holds references.
  virtual int GetRefCt() = 0;
};
