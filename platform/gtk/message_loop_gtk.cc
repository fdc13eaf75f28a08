// The main thread's dispatcher and message loop on GTK 3: sending, posting messages and tasks,
// and default processing.
//
// Posted messages and tasks, from whichever thread, go through one locked queue that one idle
// source drains on the main thread, so they keep their posting order across all windows and
// against each other (separate idle sources of equal priority would not promise it).

#include <gtk/gtk.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/gtk/native_window.h"
#include "platform/gtk/window_table.h"
#include "platform/platform.h"

namespace platform {
using namespace gtk;
namespace {

std::atomic<bool> g_mainThreadSet{false};
std::thread::id g_mainThread;

// What the queue holds: a posted message, or a task of PostTask when `task` is set.
struct QueuedWork {
  PostedMessage posted;
  std::function<void()> task;
};

std::mutex g_queueMutex;
std::deque<QueuedWork> g_queue;
bool g_drainScheduled = false;

bool g_quitReceived = false;
int g_exitCode = 0;
bool g_loopRunning = false;
const KeyMessageFilter* g_keyFilter = nullptr;  // set while RunMessageLoop runs

bool IsKeyMessage(std::uint32_t message) {
  return message == WM_CHAR || message == WM_SYSCHAR;
}

gboolean DrainQueue(gpointer) {
  // Deliver only what was queued when this round began, so a procedure or a task that keeps
  // posting cannot starve input and drawing.
  std::size_t budget;
  {
    std::lock_guard<std::mutex> lock(g_queueMutex);
    budget = g_queue.size();
  }
  while (budget-- > 0) {
    QueuedWork work;
    {
      std::lock_guard<std::mutex> lock(g_queueMutex);
      if (g_queue.empty()) break;
      work = std::move(g_queue.front());
      g_queue.pop_front();
    }
    if (work.task) {
      work.task();
      continue;
    }
    const PostedMessage& posted = work.posted;
    if (posted.message == WM_QUIT && posted.window == NO_WINDOW) {
      if (!g_quitReceived) {
        g_quitReceived = true;
        g_exitCode = static_cast<int>(posted.wParam);
        if (g_loopRunning) gtk_main_quit();
      }
      std::lock_guard<std::mutex> lock(g_queueMutex);
      g_drainScheduled = false;
      return G_SOURCE_REMOVE;
    }
    if (Find(posted.window) == nullptr) continue;
    if (IsKeyMessage(posted.message)) {
      DeliverKeyMessage(Message{posted.window, posted.message, posted.wParam, posted.lParam});
    } else {
      SendMessage(posted.window, posted.message, posted.wParam, posted.lParam);
    }
  }
  std::lock_guard<std::mutex> lock(g_queueMutex);
  if (g_queue.empty()) {
    g_drainScheduled = false;
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

void Enqueue(QueuedWork work) {
  std::lock_guard<std::mutex> lock(g_queueMutex);
  g_queue.push_back(std::move(work));
  if (!g_drainScheduled) {
    g_drainScheduled = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, DrainQueue, nullptr, nullptr);
  }
}

void Enqueue(PostedMessage posted) {
  Enqueue(QueuedWork{std::move(posted), {}});
}

// Runs after every frame of a top-level window that the frame clock painted. Once a frame has
// drawn the mapped window, the drawing is pushed to the X server before the waiting messages are
// queued, so whatever they start finds the frame already on its way to the screen.
void OnAfterPaint(GdkFrameClock*, gpointer data) {
  WindowObject* window = Find(HandleFrom(data));
  if (window == nullptr || window->afterFrame.empty() || !window->drawnForAfterFrame) return;
  gdk_display_flush(gtk_widget_get_display(window->widget));
  std::vector<PostedMessage> messages;
  messages.swap(window->afterFrame);
  window->drawnForAfterFrame = false;
  for (const PostedMessage& posted : messages) Enqueue(posted);
}

}  // namespace

namespace gtk {

void RecordMainThread() {
  g_mainThread = std::this_thread::get_id();
  g_mainThreadSet.store(true, std::memory_order_release);
}

void AssertMainThread(const char* operation) {
  if (!IsMainThread()) {
    std::fprintf(stderr, "velk-launcher: %s called off the main thread\n", operation);
    std::abort();
  }
}

bool DeliverKeyMessage(const Message& message) {
  if (g_keyFilter != nullptr && *g_keyFilter && (*g_keyFilter)(message)) return true;
  SendMessage(message.window, message.message, message.wParam, message.lParam);
  return false;
}

// The frame clock exists once the window is realized; the watch stays for the window's life,
// and costs one lookup per frame while nothing waits.
void WatchFrames(WindowObject* window) {
  if (window->watchingFrames) return;
  GdkWindow* gdkWindow = gtk_widget_get_window(window->widget);
  if (gdkWindow == nullptr) return;
  g_signal_connect(gdk_window_get_frame_clock(gdkWindow), "after-paint", G_CALLBACK(OnAfterPaint),
                   HandleData(window->handle));
  window->watchingFrames = true;
}

bool QuitMessageArrived() {
  return g_quitReceived;
}

}  // namespace gtk

bool IsMainThread() {
  return g_mainThreadSet.load(std::memory_order_acquire) &&
         std::this_thread::get_id() == g_mainThread;
}

void PostTask(std::function<void()> task) {
  if (task) Enqueue(QueuedWork{{}, std::move(task)});
}

LRESULT SendMessage(Window handle, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  AssertMainThread("SendMessage");
  WindowObject* window = Find(handle);
  if (window == nullptr) return 0;
  if (window->dialogProcedure != nullptr) {
    return window->dialogProcedure(handle, message, wParam, lParam);
  }
  if (window->windowClass != nullptr) {
    return window->windowClass->definition.procedure(handle, message, wParam, lParam);
  }
  return DefWindowProc(handle, message, wParam, lParam);
}

bool PostMessage(Window window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (!IsLive(window)) return false;
  Enqueue(PostedMessage{window, message, wParam, lParam, nullptr});
  return true;
}

bool PostMessageWithPayload(Window window, std::uint32_t message, WPARAM wParam,
                            std::shared_ptr<const void> payload) {
  if (!IsLive(window)) return false;
  const LPARAM lParam = reinterpret_cast<LPARAM>(payload.get());
  Enqueue(PostedMessage{window, message, wParam, lParam, std::move(payload)});
  return true;
}

bool PostMessageAfterFrame(Window handle, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  AssertMainThread("PostMessageAfterFrame");
  WindowObject* window = Find(handle);
  if (!IsClassTopLevel(window)) return false;
  window->afterFrame.push_back(PostedMessage{handle, message, wParam, lParam, nullptr});
  window->drawnForAfterFrame = false;
  WatchFrames(window);
  // A frame that draws the window is asked for, so the message never waits on an idle screen.
  gtk_widget_queue_draw(window->widget);
  return true;
}

void PostQuitMessage(int exitCode) {
  Enqueue(PostedMessage{NO_WINDOW, WM_QUIT, static_cast<WPARAM>(exitCode), 0, nullptr});
}

int RunMessageLoop(const KeyMessageFilter& keyFilter) {
  AssertMainThread("RunMessageLoop");
  if (!g_quitReceived) {
    g_keyFilter = &keyFilter;
    g_loopRunning = true;
    gtk_main();
    g_loopRunning = false;
    g_keyFilter = nullptr;
  }
  return g_exitCode;
}

LRESULT DefWindowProc(Window handle, std::uint32_t message, WPARAM wParam, LPARAM) {
  AssertMainThread("DefWindowProc");
  WindowObject* window = Find(handle);
  if (window == nullptr) return 0;
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(handle);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are reserved, as is customary.
      if ((wParam & 0xFFF0) == SC_MINIMIZE) {
        ShowWindow(handle, ShowCommand::Minimize);
      } else if ((wParam & 0xFFF0) == SC_CLOSE) {
        SendMessage(handle, WM_CLOSE, 0, 0);
      }
      return 0;
    case WM_PAINT:
      PaintClassBackground(window);
      return 0;
    case WM_SETFOCUS:
      if (window->adopted) {
        gtk_window_present(GTK_WINDOW(window->widget));
      } else if (window->windowClass == nullptr) {
        gtk_widget_grab_focus(window->widget);
      }
      return 0;
    default:
      return 0;
  }
}

}  // namespace platform
