// The window table and what every backend does with it by the same rules: classes, kinds,
// owners and children, dispatch, default processing, owned windows and the teardown order.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/core/window_system.h"
#include "platform/platform.h"

namespace platform::core {
namespace {

// Each window's record points at its class by raw pointer (windowClass), so an entry must outlive
// every window of that class. Nothing removes a single class; only ResetWindowSystem empties the
// map.
std::map<std::string, std::unique_ptr<ClassEntry>> g_classes;
// The records are held by pointer, so a WindowEntry* from Find stays valid when the table grows,
// until Take removes that window and its record is destroyed.
std::unordered_map<Window, std::unique_ptr<WindowEntry>> g_windows;
Window g_nextHandle = 1;

// Handles that may receive posts; read from any thread.
std::mutex g_liveMutex;
// Kept apart from g_windows so that a posting thread can test a handle under the mutex without
// touching the table, which has no lock.
std::unordered_set<Window> g_live;

std::atomic<bool> g_mainThreadSet{false};
std::thread::id g_mainThread;

}  // namespace

// The queue's part of ResetWindowSystem, declared here and not in window_system.h, so that
// backends reset everything through that one call.
void ResetQueueState();

bool RegisterClass(std::unique_ptr<ClassEntry> entry) {
  const WindowClass& definition = entry->definition;
  if (definition.name.empty() || definition.procedure == nullptr ||
      g_classes.count(definition.name) != 0) {
    return false;
  }
  // `definition` refers into the entry that is about to be moved, so the key is taken as a copy of
  // its own first.
  const std::string name = definition.name;
  g_classes.emplace(name, std::move(entry));
  return true;
}

ClassEntry* FindClass(const std::string& name) {
  auto it = g_classes.find(name);
  return it == g_classes.end() ? nullptr : it->second.get();
}

bool IsClassWindow(const WindowEntry* window) {
  return window != nullptr &&
         (window->kind == WindowKind::TopLevel || window->kind == WindowKind::Child);
}

bool IsClassTopLevel(const WindowEntry* window) {
  return window != nullptr && window->kind == WindowKind::TopLevel;
}

bool IsClassChild(const WindowEntry* window) {
  return window != nullptr && window->kind == WindowKind::Child;
}

std::unordered_map<Window, std::unique_ptr<WindowEntry>>& Windows() {
  return g_windows;
}

WindowEntry* Find(Window window) {
  auto it = g_windows.find(window);
  return it == g_windows.end() ? nullptr : it->second.get();
}

Window NextHandle() {
  return g_nextHandle++;
}

// The handle must be new: emplace keeps an existing record and would drop this one. The handle
// enters g_live last, so a post is accepted only once the record is in the table and linked.
Window Register(std::unique_ptr<WindowEntry> window) {
  const Window handle = window->handle;
  WindowEntry* owner = Find(window->owner);
  if (owner == nullptr) window->owner = NO_WINDOW;
  WindowEntry* parent = Find(window->parent);
  if (parent == nullptr) window->parent = NO_WINDOW;
  g_windows.emplace(handle, std::move(window));
  if (owner != nullptr) owner->owned.push_back(handle);
  if (parent != nullptr) parent->children.push_back(handle);
  std::lock_guard<std::mutex> lock(g_liveMutex);
  g_live.insert(handle);
  return handle;
}

// Only the new owner's list is changed, so this is for a window that no other owner lists yet.
void LinkOwner(WindowEntry* window, Window owner) {
  WindowEntry* ownerWindow = Find(owner);
  if (ownerWindow == nullptr) return;
  window->owner = owner;
  ownerWindow->owned.push_back(window->handle);
}

// The reverse of Register: the handle stops accepting posts before its record leaves the table.
// The caller owns the record returned and decides how long it lives; an unknown handle gives
// nullptr.
std::unique_ptr<WindowEntry> Take(Window handle) {
  {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    g_live.erase(handle);
  }
  auto it = g_windows.find(handle);
  if (it == g_windows.end()) return nullptr;
  std::unique_ptr<WindowEntry> window = std::move(it->second);
  g_windows.erase(it);
  return window;
}

// Changes only the lists of the others. The window's own `owner` and `parent` fields stay set, and
// callers still look the parent up through them afterwards.
void Unlink(const WindowEntry* window) {
  if (WindowEntry* owner = Find(window->owner)) std::erase(owner->owned, window->handle);
  if (WindowEntry* parent = Find(window->parent)) std::erase(parent->children, window->handle);
}

bool IsLive(Window handle) {
  std::lock_guard<std::mutex> lock(g_liveMutex);
  return g_live.count(handle) != 0;
}

WindowEntry* ForgetVanishedWindow(Window handle) {
  WindowEntry* window = Find(handle);
  if (window == nullptr || window->destroying) return nullptr;
  Unlink(window);
  // The parent is looked up before Take, whose discarded result destroys the record that `window`
  // points to.
  WindowEntry* parent = Find(window->parent);
  Take(handle);
  return parent;
}

WindowEntry* TopLevelOf(WindowEntry* window) {
  while (window != nullptr && window->parent != NO_WINDOW) window = Find(window->parent);
  return window;
}

bool IsShownWithParents(const WindowEntry* window) {
  if (window == nullptr || !window->IsShown()) return false;
  // A parent that is no longer in the table counts as not shown, because Find's nullptr ends the
  // recursion with false.
  return window->parent == NO_WINDOW || IsShownWithParents(Find(window->parent));
}

// Only the parent's left and top matter. With a parent at left 100, top 50, a child of (10, 20,
// 60, 40) gives (110, 70, 160, 90), and deeper children add up the same way.
Rect ScreenRect(const WindowEntry* window) {
  if (window == nullptr) return Rect{};
  if (window->parent == NO_WINDOW) return window->rect;
  // A child's rectangle is kept in its parent's window coordinates.
  const Rect parent = ScreenRect(Find(window->parent));
  const Rect& own = window->rect;
  return Rect{parent.left + own.left, parent.top + own.top, parent.left + own.right,
              parent.top + own.bottom};
}

void ResetWindowSystem() {
  // Windows go before classes because their records point into the class entries.
  g_windows.clear();
  g_classes.clear();
  g_nextHandle = 1;
  {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    g_live.clear();
  }
  ResetQueueState();
}

LRESULT Dispatch(Window handle, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  WindowEntry* window = Find(handle);
  if (window == nullptr) return 0;
  switch (window->kind) {
    case WindowKind::Dialog:
      // A dialog without a procedure leaves the switch and gets default processing, like the
      // native kinds.
      if (window->dialogProcedure == nullptr) break;
      return window->dialogProcedure(handle, message, wParam, lParam);
    case WindowKind::TopLevel:
    case WindowKind::Child:
      return window->windowClass->definition.procedure(handle, message, wParam, lParam);
    case WindowKind::NativeChild:
    case WindowKind::Adopted:
      break;
  }
  return DefWindowProc(handle, message, wParam, lParam);
}

bool TakesLayeredSurface(const WindowEntry* window, const Surface& surface,
                         const BlendFunction& blend) {
  return IsClassTopLevel(window) && surface.width > 0 && surface.height > 0 && surface.scale >= 1 &&
         (window->exStyle & WS_EX_LAYERED) != 0 && blend.operation == AC_SRC_OVER &&
         blend.alphaFormat == AC_SRC_ALPHA;
}

void HideOwnedWindows(WindowEntry* owner) {
  owner->iconic = true;
  for (Window ownedHandle : owner->owned) {
    WindowEntry* owned = Find(ownedHandle);
    // Only windows shown at this moment are marked, so one that was already hidden stays hidden
    // when RestoreOwnedWindows runs.
    if (owned != nullptr && owned->IsShown()) {
      owned->hiddenWithOwner = true;
      owned->SetShown(false);
    }
  }
}

void RestoreOwnedWindows(WindowEntry* owner) {
  owner->iconic = false;
  for (Window ownedHandle : owner->owned) {
    WindowEntry* owned = Find(ownedHandle);
    if (owned != nullptr && owned->hiddenWithOwner) {
      owned->hiddenWithOwner = false;
      owned->SetShown(true);
    }
  }
}

LRESULT DefaultProcessing(Window handle, std::uint32_t message, WPARAM wParam) {
  WindowEntry* window = Find(handle);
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
        // Sent as a message and not destroyed here, so the window's own procedure sees WM_CLOSE
        // first and may keep the window open.
        SendMessage(handle, WM_CLOSE, 0, 0);
      }
      return 0;
    case WM_PAINT:
      window->PaintDefaultBackground();
      return 0;
    case WM_SETFOCUS:
      window->FocusNativeContent();
      return 0;
    default:
      return 0;
  }
}

// `color` is written only when the result is true.
bool BackgroundToFill(const WindowEntry* window, Color* color) {
  if (!IsClassWindow(window) || !window->windowClass->definition.hasBackground) return false;
  const Color background = window->windowClass->definition.background;
  // A colour-keyed child's key-coloured background would be transparent: it is not filled, so
  // its parent shows there.
  if (IsClassChild(window) && window->colorKeyed && window->colorKey == background) return false;
  *color = background;
  return true;
}

Window RegisterAndCreate(std::unique_ptr<WindowEntry> window) {
  // Registered before WM_CREATE is sent, since Dispatch finds the procedure through the table and
  // the procedure may already use its handle.
  const Window handle = Register(std::move(window));
  if (SendMessage(handle, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(handle);
    return NO_WINDOW;
  }
  return handle;
}

// For a window A that owns B and has a class child C and a native child D, the order is: B
// entirely, WM_DESTROY to A, C entirely, D, then A's native part.
void DestroyWindowTree(Window handle) {
  WindowEntry* window = Find(handle);
  if (window == nullptr || window->destroying) return;
  // Set before any message goes out: a procedure that destroys this window again during its
  // teardown returns at the check above, and ForgetVanishedWindow leaves it alone too. The later
  // lookups of `handle` rely on the record still being there.
  window->destroying = true;

  // A copy, because each owned window takes itself out of window->owned as it goes, which would
  // upset a loop over the list itself.
  const std::vector<Window> owned = window->owned;
  for (Window ownedHandle : owned) DestroyWindow(ownedHandle);

  if (IsClassWindow(Find(handle))) SendMessage(handle, WM_DESTROY, 0, 0);

  window = Find(handle);
  window->AfterDestroyMessage();
  // Child windows of a class go after their parent has had its WM_DESTROY, as is customary;
  // native ones go with the parent's native part.
  const std::vector<Window> children = window->children;
  for (Window childHandle : children) {
    WindowEntry* child = Find(childHandle);
    if (IsClassChild(child)) {
      DestroyWindow(childHandle);
      continue;
    }
    // An earlier step, such as a sibling's WM_DESTROY handler, may already have destroyed this
    // child.
    if (child == nullptr) continue;
    child->destroying = true;
    std::unique_ptr<WindowEntry> gone = Take(childHandle);
    gone->GoneWithParent();
  }
  window = Find(handle);
  Unlink(window);
  std::unique_ptr<WindowEntry> gone = Take(handle);
  // The record outlives its place in the table until this function returns, so the hook can still
  // use its fields while Find no longer knows the handle.
  gone->ReleaseNative(Find(gone->parent));
}

void RecordMainThread() {
  g_mainThread = std::this_thread::get_id();
  // The release store publishes g_mainThread, written just before it.
  g_mainThreadSet.store(true, std::memory_order_release);
}

bool IsMainThread() {
  // The flag is tested first: g_mainThread is read only after the acquire load has seen it set, so
  // a thread asking early never reads the id while it is being written.
  return g_mainThreadSet.load(std::memory_order_acquire) &&
         std::this_thread::get_id() == g_mainThread;
}

void AssertMainThread(const char* operation) {
  if (!IsMainThread()) {
    std::fprintf(stderr, "velk-launcher: %s called off the main thread\n", operation);
    std::abort();
  }
}

}  // namespace platform::core
