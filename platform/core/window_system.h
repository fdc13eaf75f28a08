#pragma once

// The window system's portable bookkeeping, written once for every backend of platform.h: what
// a backend keeps of its windows and how messages reach them, apart from what its toolkit draws
// and shows. It carries no toolkit headers; a backend's own record of a window derives from
// WindowEntry and adds its native parts.
//
// The parts, and which backends take them:
// - Window classes, the window table with each window's kind, the handles that accept posts, and
//   the owner and child bookkeeping (RegisterClass .. ForgetVanishedWindow): every backend. A
//   backend whose desktop has handles of its own still keeps the launcher's here, so a message
//   posted to a window that has gone is dropped by handle.
// - Dispatch of a sent message to the window's procedure (Dispatch), and which pushed surfaces a
//   window takes (TakesLayeredSurface): every backend.
// - The main thread (RecordMainThread, IsMainThread, AssertMainThread): every backend.
// - The main-thread queue (PostedQueue, DeliverPosted, the quit message and the key step): a
//   backend whose desktop has no message queue (GTK, the fake). One whose desktop has a queue of
//   its own (the Windows API) posts its messages there and keeps only the tasks and the payloads
//   here, delivered in order by one message of its own.
// - Owned windows hidden and shown again with their owner (HideOwnedWindows,
//   RestoreOwnedWindows): every backend whose desktop does not do it itself. They ask a record
//   only IsShown and SetShown, so a backend may take them without the rest.
// - WM_CREATE at creation (RegisterAndCreate), default processing (DefaultProcessing) and the
//   teardown order (DestroyWindowTree): a backend whose desktop has none of them; the Windows
//   API's CreateWindowEx, DefWindowProc and DestroyWindow do them.
// - Images (platform/core/png_header.h, apart from this header): the PNG header check that runs
//   before any decoding and the phrases of DescribeImageFault: every image backend, which keeps
//   only reading the file, decoding and drawing with its toolkit. The premultiplication of what
//   the decoder gives (platform/core/premultiply.h): every image backend.
// - The diagnostic log's file (platform/core/log_writer.h): its line stamps, the reply to a
//   failed write and its rotation: every desktop backend, which keeps how it opens, writes and
//   renames the file and reads the clock. A message box's procedure
//   (platform/core/message_box.h): every desktop backend.
//
// Only the main thread touches the table and the records; the queue and the handles that accept
// posts may be used from any thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"

namespace platform::core {

// What a window is, which decides who receives its messages and what the desktop calls it.
enum class WindowKind {
  // A top-level window of a registered class: its messages go to the class's procedure.
  TopLevel,
  // A child window of a registered class, inside a top-level window or another child window.
  Child,
  // A backend's native content placed as a child window (the browser): it has no procedure, its
  // messages get default processing, and it goes with its parent's native part.
  NativeChild,
  // A top-level window that other platform-bound code made (an engine's popup window): no
  // procedure, default processing only.
  Adopted,
  // The window of a running dialog: its messages go to the dialog's procedure.
  Dialog,
};

// A registered window class. A backend may derive from it to keep native parts (icons).
struct ClassEntry {
  virtual ~ClassEntry() = default;
  WindowClass definition;
};

// Registers a class. Fails (false) for an empty name, a missing procedure or a name that is
// already registered; the entry is then dropped.
bool RegisterClass(std::unique_ptr<ClassEntry> entry);

// The registered class of that name, or nullptr.
ClassEntry* FindClass(const std::string& name);

// The record behind a handle. A backend derives its own record from it and overrides the hooks
// below for what its desktop does.
struct WindowEntry {
  virtual ~WindowEntry() = default;

  Window handle = NO_WINDOW;
  WindowKind kind = WindowKind::TopLevel;
  // The window's class; null for every kind but TopLevel and Child.
  ClassEntry* windowClass = nullptr;
  // The procedure of a Dialog; null for every other kind.
  DialogProc dialogProcedure = nullptr;
  Window owner = NO_WINDOW;
  // The window a child window lies in (its rect is then in the parent's window coordinates);
  // NO_WINDOW for a top-level window.
  Window parent = NO_WINDOW;
  std::vector<Window> owned;
  // In creation order: a later child lies above an earlier one.
  std::vector<Window> children;
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  // The screen rectangle of a top-level window; a child's in its parent's window coordinates.
  Rect rect;
  bool colorKeyed = false;
  Color colorKey = 0;
  // A top-level window is minimised.
  bool iconic = false;
  // An owned window that its owner's minimising hid, to be shown again when the owner is.
  bool hiddenWithOwner = false;
  // DestroyWindowTree is tearing the window down; it takes no second teardown.
  bool destroying = false;

  // Whether the window itself is shown on the desktop, and showing or hiding it there; the
  // owned-window rules use them.
  virtual bool IsShown() const = 0;
  virtual void SetShown(bool shown) = 0;

  // Default processing of WM_PAINT: fill the class background where the desktop draws it
  // (BackgroundToFill tells which colour). Does nothing unless a backend overrides it.
  virtual void PaintDefaultBackground() {}
  // Default processing of WM_SETFOCUS: give the keyboard focus to the window's native content.
  virtual void FocusNativeContent() {}

  // Teardown steps (DestroyWindowTree). After the window's WM_DESTROY, before its children go.
  virtual void AfterDestroyMessage() {}
  // The window has left the table, its handle is dead, and it is unlinked from its owner and
  // parent (`parent` is that parent's record, or nullptr): the native part goes now.
  virtual void ReleaseNative(WindowEntry* parent) { static_cast<void>(parent); }
  // A native child has left the table with its parent, whose native part takes its own with it.
  virtual void GoneWithParent() {}
};

// True for the kinds whose messages go to a class's procedure (TopLevel, Child).
bool IsClassWindow(const WindowEntry* window);
// A top-level window of a registered class.
bool IsClassTopLevel(const WindowEntry* window);
// A child window of a registered class.
bool IsClassChild(const WindowEntry* window);

// Every live window, by handle.
std::unordered_map<Window, std::unique_ptr<WindowEntry>>& Windows();

// The record of a live window, or nullptr.
WindowEntry* Find(Window window);

// A handle that no window has had yet.
Window NextHandle();

// Enters a window into the table under its handle (NextHandle's, set by the caller), where
// posts from any thread can reach it, links it to its owner's owned windows and its parent's
// children when those are live, and returns the handle. An owner or parent that is not live is
// left out (NO_WINDOW).
Window Register(std::unique_ptr<WindowEntry> window);

// Makes a live window owned by `owner`, as Register does for the owner its record names: a
// window adopted after it was made. Does nothing when the owner is not live.
void LinkOwner(WindowEntry* window, Window owner);

// Takes a window out of the table and returns its record; posts to it are refused from then on,
// and queued ones dropped. Its owner and parent still list it: Unlink does that.
std::unique_ptr<WindowEntry> Take(Window handle);

// Takes a window out of its owner's owned windows and its parent's children.
void Unlink(const WindowEntry* window);

// True while posts to the handle are accepted. Safe from any thread.
bool IsLive(Window handle);

// The native part of a window went away on its own (its maker destroyed it): the window is
// unlinked and leaves the table, without messages or teardown. Returns the parent's record, or
// nullptr. Does nothing (nullptr) for an unknown window or one being torn down.
WindowEntry* ForgetVanishedWindow(Window handle);

// The top-level window that a window lies in, itself for a top-level.
WindowEntry* TopLevelOf(WindowEntry* window);

// True while the window and every window it lies in are shown (IsShown).
bool IsShownWithParents(const WindowEntry* window);

// The window's rectangle in screen coordinates: a top-level's own, a child's moved by its
// parent's.
Rect ScreenRect(const WindowEntry* window);

// Forgets every class, window, queued message and the quit message, and starts handles at 1
// again: for a backend that stands in for the desktop and starts afresh for each test.
void ResetWindowSystem();

// Sends a message to a window's procedure now: a Dialog's goes to its dialog procedure, a class
// window's to its class's, every other kind's to DefWindowProc. 0 for an unknown window.
LRESULT Dispatch(Window window, std::uint32_t message, WPARAM wParam, LPARAM lParam);

// True when UpdateLayeredWindow may push the surface to the window: a top-level window of a class
// with WS_EX_LAYERED, a surface that is not empty with a scale of at least 1, and a blend of
// per-pixel alpha over.
bool TakesLayeredSurface(const WindowEntry* window, const Surface& surface,
                         const BlendFunction& blend);

// Owned windows. Minimising marks the owner iconic and hides its shown owned windows, which
// remember it; restoring clears the mark and shows those again.
void HideOwnedWindows(WindowEntry* owner);
void RestoreOwnedWindows(WindowEntry* owner);

// The ordinary meaning of a message (DefWindowProc): WM_CLOSE destroys the window
// (DestroyWindow); WM_SYSCOMMAND minimises it (ShowWindow, SC_MINIMIZE) or sends it WM_CLOSE
// (SC_CLOSE); WM_PAINT and WM_SETFOCUS go to the window's hooks. Everything else, and any message
// for an unknown window, returns 0.
LRESULT DefaultProcessing(Window window, std::uint32_t message, WPARAM wParam);

// The class background that default processing of WM_PAINT fills a window with: none for a
// window without a class background, and none for a colour-keyed child whose background is its
// key colour, because that would be transparent: its parent shows there.
bool BackgroundToFill(const WindowEntry* window, Color* color);

// Enters a new window of a class into the table (Register) and sends it WM_CREATE, its handle
// already valid. A procedure that answers -1 refuses it: the window is destroyed (DestroyWindow)
// and this returns NO_WINDOW.
Window RegisterAndCreate(std::unique_ptr<WindowEntry> window);

// Destroys a window in the customary order: its owned windows first, then the window's
// WM_DESTROY (class windows only) while its handle is still valid, then its child windows of a
// class (each the same way), its native children with it, and the window itself. An unknown
// window, or one already being torn down, is left alone.
void DestroyWindowTree(Window window);

// The main thread: the one that called InitializePlatform.
void RecordMainThread();
// True on the main thread; false on every thread before RecordMainThread. Safe from any thread.
bool IsMainThread();
// Aborts the process with a line on standard error naming `operation` when the calling thread is
// not the main thread.
void AssertMainThread(const char* operation);

// A piece of work in the main thread's queue: a message for a window, the quit message (window
// NO_WINDOW, WM_QUIT, the exit code in wParam) or a task (window NO_WINDOW, message 0).
struct PostedMessage {
  Window window = NO_WINDOW;
  std::uint32_t message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // What a message of PostMessageWithPayload owns (lParam is its address); it is destroyed with
  // the last copy of the message: after delivery, when dropped, or when the queue is discarded.
  std::shared_ptr<const void> payload;
  // Set for a task of PostTask, which runs when its turn comes.
  std::function<void()> task;
};

// The main thread's queue, posted to from any thread. A backend drains it in rounds on the main
// thread; Push tells when a round must be scheduled.
class PostedQueue {
 public:
  // Appends work. True when no round was scheduled: the caller schedules one now.
  bool Push(PostedMessage work);
  // Takes the oldest work into `work`; false when the queue is empty.
  bool Pop(PostedMessage& work);
  std::size_t Size() const;
  // Ends a round: true, with no round scheduled, when the queue is empty; false when work is
  // left for another round.
  bool EndRoundIfEmpty();
  // Ends the round whatever is left (the quit message came): the next Push schedules one.
  void EndRound();
  // The work waiting, oldest first.
  std::vector<PostedMessage> Pending() const;
  // Discards what waits, destroying the payloads and tasks without running them.
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::deque<PostedMessage> queue_;
  bool roundScheduled_ = false;
};

// The one queue of the main thread.
PostedQueue& Queue();

// Queues a message for a window (work.window), safe from any thread. Refused (false) when the
// window does not accept posts; a refused payload goes when the call returns. `schedule` tells
// what Push told: a round is due.
bool PostToWindow(PostedMessage work, bool* schedule);

// What delivering one piece of work came to.
enum class Delivery {
  // A task ran, a message was dispatched, or a message for a window gone since was dropped.
  Done,
  // The first quit message: the loop ends for good, with its exit code.
  FirstQuit,
  // A later quit message, which changes nothing.
  LaterQuit,
};

// Delivers one piece of work taken from the queue: runs a task, takes the quit message, drops a
// message whose window has gone since it was posted, passes a key message (WM_CHAR,
// WM_SYSCHAR) through the key step and dispatches any other to its window.
Delivery DeliverPosted(const PostedMessage& work);

// The loop's key step: offers the message to the key filter that RunMessageLoop was given, when
// there is one; a message it does not consume is dispatched. True when the filter consumed it.
bool DeliverKeyMessage(const Message& message);
// The key filter while RunMessageLoop runs; nullptr outside it.
void SetKeyFilter(const KeyMessageFilter* filter);

// True once the quit message has been taken, and its exit code.
bool QuitMessageArrived();
int QuitExitCode();

}  // namespace platform::core
