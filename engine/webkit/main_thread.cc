#include "engine/webkit/main_thread.h"

#include <glib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace engine_webkit {
namespace {

std::atomic<bool> g_mainThreadSet{false};
std::thread::id g_mainThread;

// One queue drained by one idle source keeps the posting order, which separate idle sources of
// equal priority do not promise.
std::mutex g_queueMutex;
std::deque<std::function<void()>> g_queue;
bool g_drainScheduled = false;

gboolean DrainQueue(gpointer) {
  // Only what was queued when this round began runs now, so work that keeps posting cannot
  // starve input and drawing.
  std::size_t budget;
  {
    std::lock_guard<std::mutex> lock(g_queueMutex);
    budget = g_queue.size();
  }
  while (budget-- > 0) {
    std::function<void()> work;
    {
      std::lock_guard<std::mutex> lock(g_queueMutex);
      if (g_queue.empty()) break;
      work = std::move(g_queue.front());
      g_queue.pop_front();
    }
    work();
  }
  std::lock_guard<std::mutex> lock(g_queueMutex);
  if (g_queue.empty()) {
    g_drainScheduled = false;
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

void SetMainThread() {
  g_mainThread = std::this_thread::get_id();
  g_mainThreadSet.store(true, std::memory_order_release);
}

bool IsMainThread() {
  return g_mainThreadSet.load(std::memory_order_acquire) &&
         std::this_thread::get_id() == g_mainThread;
}

void AssertMainThread(const char* operation) {
  if (!IsMainThread()) {
    std::fprintf(stderr, "velk-launcher: engine: %s called off the GTK main thread\n", operation);
    std::abort();
  }
}

void PostToMainThread(std::function<void()> work) {
  std::lock_guard<std::mutex> lock(g_queueMutex);
  g_queue.push_back(std::move(work));
  if (!g_drainScheduled) {
    g_drainScheduled = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, DrainQueue, nullptr, nullptr);
  }
}

}  // namespace engine_webkit
