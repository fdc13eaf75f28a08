#pragma once

// The engine threads every binding has, and how a task reaches each. The user-interface thread
// is the platform's main thread: its tasks wait in the platform's main-thread queue, behind
// every message and task posted before them, and are released there. The file thread runs
// blocking file work; the IO thread runs the network-side tasks on a thread of its own, so they
// never wait behind a long file operation. What differs between bindings (delayed tasks, what
// must stop before the workers at exit) stays with each binding.

#include "engine/cef_ref_ptr.h"
#include "engine/cef_task.h"
#include "engine/cef_thread_id.h"
#include "engine/task_thread.h"

class EngineThreads {
 public:
  // Starts the file and IO workers.
  EngineThreads() = default;
  EngineThreads(const EngineThreads&) = delete;
  EngineThreads& operator=(const EngineThreads&) = delete;

  // Queues `task` on the thread `threadId` after every task posted there before it; it runs
  // with `threadId` as its thread and is released on that thread. Safe from any thread. False,
  // with the task released on the calling thread, when `task` is null, `threadId` names no
  // engine thread, or the worker has ended.
  bool PostTask(CefThreadId threadId, CefRefPtr<CefTask> task);

  // True when the calling thread is the engine thread `threadId`; false for any other number.
  bool CurrentlyOn(CefThreadId threadId) const;

  // Drains and ends the file worker, then the IO worker, as TaskThread::Stop does; later posts
  // to them are refused. Not from a task of either.
  void Stop();

 private:
  TaskThread fileThread{TID_FILE};
  TaskThread ioThread{TID_IO};
};
