#pragma once

// A worker thread fed by a queue of tasks. It runs the tasks one at a time in posting order and
// releases each one right after it has run. An engine binding uses it as its file thread.
//
// Shutting down drains the queue: every task posted before the worker has finished, including
// tasks that running tasks post while it drains, runs before the thread ends. Nothing is dropped,
// because a dropped file task would lose written data or leave a file open. Once the queue is
// empty after a stop request, the worker ends and every later post is refused.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/cef_ref_ptr.h"
#include "engine/cef_task.h"
#include "engine/cef_thread_id.h"

class TaskThread {
 public:
  // Starts the worker. Tasks run there receive `threadId` as the thread they run on.
  explicit TaskThread(CefThreadId threadId);
  TaskThread(const TaskThread&) = delete;
  TaskThread& operator=(const TaskThread&) = delete;

  // Stops the worker as Stop does. It must not run on the worker itself, that is, inside a task
  // that releases the last holder of this object.
  ~TaskThread();

  // Queues `task` to run after every task posted before it. Safe from any thread. Returns false,
  // and releases the task at once on the calling thread, when `task` is null or the worker has
  // already ended.
  bool PostTask(CefRefPtr<CefTask> task);

  // Asks the worker to end once the queue is empty and waits until it has. Called from a task,
  // it only asks, because the worker cannot wait for itself. Calling it again does nothing more.
  void Stop();

  // True when the calling thread is this worker.
  bool IsCurrentThread() const;

 private:
  // The worker's loop.
  void Run();

  const CefThreadId threadId;
  std::mutex queueMutex;
  std::condition_variable queueChanged;
  std::deque<CefRefPtr<CefTask>> queue;
  bool stopRequested = false;
  bool finished = false;
  // Declared last, so the worker starts only once every other member exists.
  std::thread worker;
};
