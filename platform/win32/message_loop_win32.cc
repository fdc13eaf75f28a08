// The main thread's queue and message loop on the Windows API: sending, posting messages and
// tasks, the loop with its key step, and default processing.
//
// Posted messages, payloads and tasks all wait in the core's one locked queue, whichever thread
// posted them, and a message of the backend's own to its message-only window delivers them in
// rounds, in order. Nothing is posted to the thread itself: the modal loops of dialogs, message
// boxes and window moves drop thread messages, but dispatch window messages, so the queue keeps
// flowing inside them.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/window_system.h"
#include "platform/platform.h"
#include "platform/win32/native_window.h"
#include "platform/win32/window_table_win32.h"
#include "platform/win32/windows_api.h"

namespace platform {
using namespace win32;

namespace {

// The backend's own message to its queue window: deliver a round.
constexpr UINT WM_DELIVER_POSTED = WM_APP + 0x2A;

// Read by the threads that post, written once by InitializePlatform.
std::atomic<HWND> g_queueWindow{nullptr};

void ScheduleRound() {
  // A round lost here (no queue window yet) is scheduled once the window exists.
  if (HWND window = g_queueWindow.load()) ::PostMessageW(window, WM_DELIVER_POSTED, 0, 0);
}

void DeliverRound() {
  core::PostedQueue& queue = core::Queue();
  // Once the quit message has been taken nothing more is delivered: the loop has ended for good.
  if (core::QuitMessageArrived()) {
    queue.EndRound();
    return;
  }
  // Deliver only what was queued when this round began, so a procedure or a task that keeps
  // posting cannot hold back input and painting for long.
  std::size_t budget = queue.Size();
  while (budget-- > 0) {
    core::PostedMessage work;
    if (!queue.Pop(work)) break;
    const core::Delivery delivery = core::DeliverPosted(work);
    if (delivery == core::Delivery::Done) continue;
    if (delivery == core::Delivery::FirstQuit) {
      // The thread's own quit message ends RunMessageLoop's GetMessageW and every modal loop
      // that runs meanwhile.
      ::PostQuitMessage(core::QuitExitCode());
    }
    queue.EndRound();
    return;
  }
  if (!queue.EndRoundIfEmpty()) ScheduleRound();
}

LRESULT CALLBACK QueueWindowProc(HWND hwnd, UINT message, ::WPARAM wParam, ::LPARAM lParam) {
  if (message == WM_DELIVER_POSTED) {
    DeliverRound();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool IsKeyMessage(UINT message) {
  return message == WM_CHAR || message == WM_SYSCHAR;
}

}  // namespace

namespace win32 {

bool StartPostedQueue() {
  WNDCLASSEXW queueClass{};
  queueClass.cbSize = sizeof queueClass;
  queueClass.lpfnWndProc = QueueWindowProc;
  queueClass.hInstance = ModuleInstance();
  queueClass.lpszClassName = L"VelkPlatformQueue";
  RegisterClassExW(&queueClass);
  HWND window = CreateWindowExW(0, L"VelkPlatformQueue", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                ModuleInstance(), nullptr);
  if (window == nullptr) return false;
  g_queueWindow.store(window);
  // Work posted before the window existed (a task) has its round now.
  if (core::Queue().Size() > 0) ScheduleRound();
  return true;
}

void Enqueue(core::PostedMessage work) {
  if (core::Queue().Push(std::move(work))) ScheduleRound();
}

void ReleaseAfterFrame(WindowObject* window, bool painted) {
  if (window == nullptr || window->afterFrame.empty() || window->hwnd == nullptr) return;
  if (!::IsWindowVisible(window->hwnd)) return;
  // The frame of a window shown through UpdateLayeredWindow is its pushed surface, on screen as
  // long as the window is shown; every other window's is a paint of it while shown.
  const bool pushesSurfaces = (window->exStyle & WS_EX_LAYERED) != 0 && !window->colorKeyed;
  if (pushesSurfaces ? !window->surfacePushed : !painted) return;
  std::vector<core::PostedMessage> messages;
  messages.swap(window->afterFrame);
  for (core::PostedMessage& posted : messages) Enqueue(std::move(posted));
}

Window KeyTargetOf(HWND hwnd) {
  // The nearest window of the launcher's: the native window itself or one it lies in (a
  // browser's own inner windows lie in the browser's).
  for (HWND at = hwnd; at != nullptr; at = GetAncestor(at, GA_PARENT)) {
    const Window window = WindowFromNative(at);
    if (window != NO_WINDOW) return window;
    if (at == GetDesktopWindow()) break;
  }
  return NO_WINDOW;
}

}  // namespace win32

void WindowObject::PaintDefaultBackground() {
  Color background = 0;
  if (hwnd == nullptr || !core::BackgroundToFill(this, &background)) return;
  HDC dc = static_cast<HDC>(GetPropW(hwnd, L"VelkPaintDC"));
  // Outside a paint (UpdateWindow on a hidden window) there is nothing on screen to fill.
  if (dc == nullptr) return;
  RECT client{};
  GetClientRect(hwnd, &client);
  HBRUSH brush =
      CreateSolidBrush(RGB((background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF));
  FillRect(dc, &client, brush);
  DeleteObject(brush);
}

bool IsMainThread() {
  return core::IsMainThread();
}

void PostTask(std::function<void()> task) {
  if (task) Enqueue(core::PostedMessage{NO_WINDOW, 0, 0, 0, nullptr, std::move(task)});
}

LRESULT SendMessage(Window handle, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  core::AssertMainThread("SendMessage");
  return core::Dispatch(handle, message, wParam, lParam);
}

bool PostMessage(Window window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  bool schedule = false;
  if (!core::PostToWindow(core::PostedMessage{window, message, wParam, lParam, nullptr, {}},
                          &schedule)) {
    return false;
  }
  if (schedule) ScheduleRound();
  return true;
}

bool PostMessageWithPayload(Window window, std::uint32_t message, WPARAM wParam,
                            std::shared_ptr<const void> payload) {
  const LPARAM lParam = reinterpret_cast<LPARAM>(payload.get());
  bool schedule = false;
  if (!core::PostToWindow(
          core::PostedMessage{window, message, wParam, lParam, std::move(payload), {}},
          &schedule)) {
    return false;
  }
  if (schedule) ScheduleRound();
  return true;
}

bool PostMessageAfterFrame(Window handle, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  core::AssertMainThread("PostMessageAfterFrame");
  WindowObject* window = Find(handle);
  if (!core::IsClassTopLevel(window) || window->hwnd == nullptr) return false;
  window->afterFrame.push_back(core::PostedMessage{handle, message, wParam, lParam, nullptr, {}});
  if ((window->exStyle & WS_EX_LAYERED) != 0 && !window->colorKeyed) {
    // A shown layered window with its surface is on screen already; otherwise its next push or
    // its showing is the frame.
    ReleaseAfterFrame(window, false);
  } else {
    // A paint is asked for, so the message never waits on an idle screen.
    InvalidateRect(window->hwnd, nullptr, FALSE);
  }
  return true;
}

void PostQuitMessage(int exitCode) {
  Enqueue(core::PostedMessage{NO_WINDOW, WM_QUIT, static_cast<WPARAM>(exitCode), 0, nullptr, {}});
}

int RunMessageLoop(const KeyMessageFilter& keyFilter) {
  core::AssertMainThread("RunMessageLoop");
  if (core::QuitMessageArrived()) return core::QuitExitCode();
  core::SetKeyFilter(&keyFilter);
  MSG msg{};
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    if (IsKeyMessage(msg.message) && keyFilter) {
      // A typed character is offered to the filter, addressed to the launcher's window that has
      // the focus; one it consumes goes no further, any other takes its native course.
      const Window target = KeyTargetOf(msg.hwnd);
      if (target != NO_WINDOW &&
          keyFilter(Message{target, msg.message, static_cast<WPARAM>(msg.wParam), 0})) {
        continue;
      }
    }
    DispatchMessageW(&msg);
  }
  core::SetKeyFilter(nullptr);
  // A quit message that someone else posted to the thread ends the loop as well.
  return core::QuitMessageArrived() ? core::QuitExitCode() : static_cast<int>(msg.wParam);
}

LRESULT DefWindowProc(Window handle, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  core::AssertMainThread("DefWindowProc");
  WindowObject* window = Find(handle);
  if (window == nullptr) return 0;
  // System commands other than the contract's two (restore, move, the keyboard's menu) keep
  // Windows' own meaning.
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) != SC_MINIMIZE &&
      (wParam & 0xFFF0) != SC_CLOSE && window->hwnd != nullptr) {
    return DefWindowProcW(window->hwnd, message, wParam, lParam);
  }
  return core::DefaultProcessing(handle, message, wParam);
}

}  // namespace platform
