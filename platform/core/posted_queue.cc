// The main thread's queue: posted messages, payloads and tasks in one order, the quit message,
// and the loop's key step.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/core/window_system.h"
#include "platform/platform.h"

namespace platform::core {
namespace {

PostedQueue g_queue;

bool g_quitReceived = false;
int g_exitCode = 0;
const KeyMessageFilter* g_keyFilter = nullptr;  // set while RunMessageLoop runs

bool IsKeyMessage(std::uint32_t message) {
  return message == WM_CHAR || message == WM_SYSCHAR;
}

}  // namespace

// Called by ResetWindowSystem.
void ResetQueueState();
void ResetQueueState() {
  g_queue.Clear();
  g_quitReceived = false;
  g_exitCode = 0;
  g_keyFilter = nullptr;
}

bool PostedQueue::Push(PostedMessage work) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.push_back(std::move(work));
  if (roundScheduled_) return false;
  roundScheduled_ = true;
  return true;
}

bool PostedQueue::Pop(PostedMessage& work) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (queue_.empty()) return false;
  work = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

std::size_t PostedQueue::Size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

bool PostedQueue::EndRoundIfEmpty() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!queue_.empty()) return false;
  roundScheduled_ = false;
  return true;
}

void PostedQueue::EndRound() {
  std::lock_guard<std::mutex> lock(mutex_);
  roundScheduled_ = false;
}

std::vector<PostedMessage> PostedQueue::Pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::vector<PostedMessage>(queue_.begin(), queue_.end());
}

void PostedQueue::Clear() {
  // Destroyed outside the lock: a payload's destructor may post.
  std::deque<PostedMessage> discarded;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    discarded.swap(queue_);
    roundScheduled_ = false;
  }
}

PostedQueue& Queue() {
  return g_queue;
}

bool PostToWindow(PostedMessage work, bool* schedule) {
  if (!IsLive(work.window)) return false;
  *schedule = g_queue.Push(std::move(work));
  return true;
}

Delivery DeliverPosted(const PostedMessage& work) {
  if (work.task) {
    work.task();
    return Delivery::Done;
  }
  if (work.window == NO_WINDOW && work.message == WM_QUIT) {
    if (g_quitReceived) return Delivery::LaterQuit;
    g_quitReceived = true;
    g_exitCode = static_cast<int>(work.wParam);
    return Delivery::FirstQuit;
  }
  if (Find(work.window) == nullptr) return Delivery::Done;
  const Message message{work.window, work.message, work.wParam, work.lParam};
  if (IsKeyMessage(work.message)) {
    DeliverKeyMessage(message);
  } else {
    SendMessage(message.window, message.message, message.wParam, message.lParam);
  }
  return Delivery::Done;
}

bool DeliverKeyMessage(const Message& message) {
  if (g_keyFilter != nullptr && *g_keyFilter && (*g_keyFilter)(message)) return true;
  SendMessage(message.window, message.message, message.wParam, message.lParam);
  return false;
}

void SetKeyFilter(const KeyMessageFilter* filter) {
  g_keyFilter = filter;
}

bool QuitMessageArrived() {
  return g_quitReceived;
}

int QuitExitCode() {
  return g_exitCode;
}

}  // namespace platform::core
