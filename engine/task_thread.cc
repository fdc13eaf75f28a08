/*
 * Feeds tasks from any thread to one worker through a queue, which shares a single mutex with both
 * flags. Stop only sets a request; the worker marks itself finished once it finds the queue empty.
 */
#include "engine/task_thread.h"

#include <utility>

TaskThread::TaskThread(CefThreadId threadId) : threadId(threadId), worker(&TaskThread::Run, this) {}

TaskThread::~TaskThread() {
  Stop();
}

bool TaskThread::PostTask(CefRefPtr<CefTask> task) {
  if (!task) {
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(queueMutex);
    if (finished) {
      return false;
    }
    queue.push_back(std::move(task));
  }
  queueChanged.notify_one();
  return true;
}

void TaskThread::Stop() {
  {
    std::lock_guard<std::mutex> lock(queueMutex);
    stopRequested = true;
  }
  queueChanged.notify_one();
  // After a join the worker is no longer joinable, so the destructor's call following an explicit
  // Stop passes straight through.
  if (worker.joinable() && !IsCurrentThread()) {
    worker.join();
  }
}

bool TaskThread::IsCurrentThread() const {
  return std::this_thread::get_id() == worker.get_id();
}

void TaskThread::Run() {
  for (;;) {
    CefRefPtr<CefTask> task;
    {
      std::unique_lock<std::mutex> lock(queueMutex);
      queueChanged.wait(lock, [this] { return stopRequested || !queue.empty(); });
      if (queue.empty()) {
        // Set under the same lock that saw the queue empty, so no post can slip in between and be
        // stranded.
        finished = true;
        return;
      }
      task = std::move(queue.front());
      queue.pop_front();
    }
    // The task runs and is released outside the lock, so it may post further tasks and its
    // destruction may do the same.
    task->Execute(threadId);
    task = nullptr;
  }
}
