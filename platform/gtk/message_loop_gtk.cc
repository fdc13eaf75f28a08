// The main thread's dispatcher and message loop on GTK 3: sending, posting messages and tasks,
// and default processing.
//
// Posted messages and tasks, from whichever thread, go through the core's one locked queue that
// one idle source drains on the main thread, so they keep their posting order across all windows
// and against each other (separate idle sources of equal priority would not promise it).

#include <gtk/gtk.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/window_system.h"
#include "platform/gtk/native_window.h"
#include "platform/gtk/window_table.h"
#include "platform/platform.h"

namespace platform {
using namespace gtk;
namespace {

bool g_loopRunning = false;

gboolean DrainQueue(gpointer) {
  // Deliver only what was queued when this round began, so a procedure or a task that keeps
  // posting cannot starve input and drawing.
  core::PostedQueue& queue = core::Queue();
  std::size_t budget = queue.Size();
  while (budget-- > 0) {
    PostedMessage work;
    if (!queue.Pop(work)) break;
    const core::Delivery delivery = core::DeliverPosted(work);
    if (delivery == core::Delivery::Done) continue;
    if (delivery == core::Delivery::FirstQuit && g_loopRunning) gtk_main_quit();
    queue.EndRound();
    return G_SOURCE_REMOVE;
  }
  return queue.EndRoundIfEmpty() ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

void ScheduleDrain() {
  g_idle_add_full(G_PRIORITY_DEFAULT, DrainQueue, nullptr, nullptr);
}

void Enqueue(PostedMessage work) {
  if (core::Queue().Push(std::move(work))) ScheduleDrain();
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
  return core::QuitMessageArrived();
}

}  // namespace gtk

bool IsMainThread() {
  return core::IsMainThread();
}

void PostTask(std::function<void()> task) {
  if (task) Enqueue(PostedMessage{NO_WINDOW, 0, 0, 0, nullptr, std::move(task)});
}

LRESULT SendMessage(Window handle, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  AssertMainThread("SendMessage");
  return core::Dispatch(handle, message, wParam, lParam);
}

bool PostMessage(Window window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  bool schedule = false;
  if (!core::PostToWindow(PostedMessage{window, message, wParam, lParam, nullptr, {}}, &schedule)) {
    return false;
  }
  if (schedule) ScheduleDrain();
  return true;
}

bool PostMessageWithPayload(Window window, std::uint32_t message, WPARAM wParam,
                            std::shared_ptr<const void> payload) {
  const LPARAM lParam = reinterpret_cast<LPARAM>(payload.get());
  bool schedule = false;
  if (!core::PostToWindow(PostedMessage{window, message, wParam, lParam, std::move(payload), {}},
                          &schedule)) {
    return false;
  }
  if (schedule) ScheduleDrain();
  return true;
}

bool PostMessageAfterFrame(Window handle, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  AssertMainThread("PostMessageAfterFrame");
  WindowObject* window = Find(handle);
  if (!IsClassTopLevel(window)) return false;
  window->afterFrame.push_back(PostedMessage{handle, message, wParam, lParam, nullptr, {}});
  window->drawnForAfterFrame = false;
  WatchFrames(window);
  // A frame that draws the window is asked for, so the message never waits on an idle screen.
  gtk_widget_queue_draw(window->widget);
  return true;
}

void PostQuitMessage(int exitCode) {
  Enqueue(PostedMessage{NO_WINDOW, WM_QUIT, static_cast<WPARAM>(exitCode), 0, nullptr, {}});
}

int RunMessageLoop(const KeyMessageFilter& keyFilter) {
  AssertMainThread("RunMessageLoop");
  if (!core::QuitMessageArrived()) {
    core::SetKeyFilter(&keyFilter);
    g_loopRunning = true;
    gtk_main();
    g_loopRunning = false;
    core::SetKeyFilter(nullptr);
  }
  return core::QuitExitCode();
}

LRESULT DefWindowProc(Window handle, std::uint32_t message, WPARAM wParam, LPARAM) {
  AssertMainThread("DefWindowProc");
  return core::DefaultProcessing(handle, message, wParam);
}

}  // namespace platform
