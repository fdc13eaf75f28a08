/*
 * Keeps tasks sorted by due moment in a map that one timer thread empties. Add and Stop change the
 * map or the stop flag under the mutex, then signal the thread to look again at what is earliest.
 * Due tasks leave through the post function.
 */
#include "engine/webview2/delayed_tasks.h"

#include <utility>
#include <vector>

namespace engine_webview2 {

// The timer is declared last, so its thread starts when the other members exist.
DelayedTasks::DelayedTasks(Post post) : post(std::move(post)), timer([this] { Run(); }) {}

DelayedTasks::~DelayedTasks() {
  Stop();
}

bool DelayedTasks::Add(CefThreadId threadId, CefRefPtr<CefTask> task, std::int64_t delayMs) {
  if (!task) return false;
  const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (stopped) return false;
    waiting.emplace(due, Due{threadId, std::move(task)});
  }
  changed.notify_one();
  return true;
}

void DelayedTasks::Stop() {
  // Emptied on return, after the lock is gone and the thread joined, so no waiting task is
  // released under the mutex.
  std::multimap<std::chrono::steady_clock::time_point, Due> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (stopped) return;
    stopped = true;
    dropped.swap(waiting);
  }
  changed.notify_one();
  if (timer.joinable()) timer.join();
}

void DelayedTasks::Run() {
  std::unique_lock<std::mutex> lock(mutex);
  while (!stopped) {
    if (waiting.empty()) {
      changed.wait(lock);
      continue;
    }
    // A copy, since the map can change while the wait has let go of the lock.
    const auto next = waiting.begin()->first;
    if (std::chrono::steady_clock::now() < next) {
      changed.wait_until(lock, next);
      continue;
    }
    std::vector<Due> ready;
    const auto now = std::chrono::steady_clock::now();
    while (!waiting.empty() && waiting.begin()->first <= now) {
      ready.push_back(std::move(waiting.begin()->second));
      waiting.erase(waiting.begin());
    }
    // Posted outside the lock: a post may run a task that adds another.
    lock.unlock();
    for (Due& due : ready) post(due.threadId, std::move(due.task));
    ready.clear();
    lock.lock();
  }
}

}  // namespace engine_webview2
