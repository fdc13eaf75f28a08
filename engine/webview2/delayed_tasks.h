#pragma once

// The delayed tasks of the engine's threads: a timer thread of its own that holds each task
// until it is due and then hands it to the thread it was posted for, so its order and release
// there are that thread's as for any posted task. It needs no window, so it serves every engine
// thread alike.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "engine/cef_ref_ptr.h"
#include "engine/cef_task.h"
#include "engine/cef_thread_id.h"

namespace engine_webview2 {

class DelayedTasks {
 public:
  // How a due task is handed on: the engine's own posting to `threadId`.
  using Post = std::function<void(CefThreadId threadId, CefRefPtr<CefTask> task)>;

  // Starts the timer thread.
  explicit DelayedTasks(Post post);
  DelayedTasks(const DelayedTasks&) = delete;
  DelayedTasks& operator=(const DelayedTasks&) = delete;
  // Stops as Stop does.
  ~DelayedTasks();

  // Holds `task` for `delayMs` milliseconds, then posts it to `threadId`; tasks due at the same
  // moment are posted in the order they were given. Safe from any thread. False, with the task
  // released, once stopped.
  bool Add(CefThreadId threadId, CefRefPtr<CefTask> task, std::int64_t delayMs);

  // Ends the timer thread; tasks not yet due are released unrun. Not from a posted task.
  void Stop();

 private:
  void Run();

  struct Due {
    CefThreadId threadId;
    CefRefPtr<CefTask> task;
  };
  const Post post;
  std::mutex mutex;
  std::condition_variable changed;
  // Due tasks by their moment and then their order of adding.
  std::multimap<std::chrono::steady_clock::time_point, Due> waiting;
  bool stopped = false;
  std::thread timer;
};

}  // namespace engine_webview2
