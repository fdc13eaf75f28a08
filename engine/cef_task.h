#pragma once

// A unit of work posted to an engine thread. The poster hands over a counted reference, and the
// thread releases it after the task has run (or, if the task is dropped, without running it).

#include "engine/cef_base.h"
#include "engine/cef_thread_id.h"

class CefTask : public virtual CefBase {
 public:
  // Does the work, on the thread it was posted to; `threadId` names that thread.
  virtual void Execute(CefThreadId threadId) = 0;
};
