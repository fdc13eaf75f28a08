// The table of windows: handles, the records behind them, and the set of handles that other
// threads may post to.

#include "platform/gtk/window_table.h"

#include <gtk/gtk.h>

#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/gtk/native_window.h"
#include "platform/platform.h"

namespace platform {
using namespace gtk;
namespace {

// Each record sits behind its own unique_ptr, so a WindowObject* from Find stays valid while other
// windows are added and the map rehashes. It dies when its own entry is erased.
std::unordered_map<Window, std::unique_ptr<WindowObject>> g_windows;
Window g_nextHandle = 1;

// Handles that may receive posts; read from any thread.
std::mutex g_liveMutex;
// Kept beside g_windows because the table itself has no lock: IsLive consults this set alone,
// under g_liveMutex, and touches no record.
std::unordered_set<Window> g_live;

}  // namespace

namespace gtk {

WindowObject* Find(Window window) {
  auto it = g_windows.find(window);
  return it == g_windows.end() ? nullptr : it->second.get();
}

bool IsClassTopLevel(const WindowObject* window) {
  return window != nullptr && window->windowClass != nullptr && window->parent == NO_WINDOW;
}

bool IsClassChild(const WindowObject* window) {
  return window != nullptr && window->windowClass != nullptr && window->parent != NO_WINDOW;
}

std::unordered_map<Window, std::unique_ptr<WindowObject>>& Windows() {
  return g_windows;
}

// The counter only goes up, so a handle left over in signal data finds nothing once its window is
// gone, rather than a newer window.
Window NextHandle() {
  return g_nextHandle++;
}

Window Register(std::unique_ptr<WindowObject> window) {
  // Read before the move below, which leaves `window` empty.
  const Window handle = window->handle;
  g_windows.emplace(handle, std::move(window));
  std::lock_guard<std::mutex> lock(g_liveMutex);
  g_live.insert(handle);
  return handle;
}

// The reverse of Register's order: the handle stops being live before its record is freed, so a
// live handle has a record behind it at each step.
void Forget(Window handle) {
  {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    g_live.erase(handle);
  }
  g_windows.erase(handle);
}

bool IsLive(Window handle) {
  std::lock_guard<std::mutex> lock(g_liveMutex);
  return g_live.count(handle) != 0;
}

void OnChildDestroyed(GtkWidget*, gpointer data) {
  // The widget of a child or adopted window went away on its own (its maker destroyed it):
  // forget the handle.
  WindowObject* child = Find(HandleFrom(data));
  // No record means DestroyWindow has already forgotten the handle; `destroying` means it is still
  // at work and will do the unlinking itself.
  if (child == nullptr || child->destroying) return;
  {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    g_live.erase(child->handle);
  }
  WindowObject* parent = Find(child->parent);
  if (parent != nullptr) std::erase(parent->children, child->handle);
  if (WindowObject* owner = Find(child->owner)) std::erase(owner->owned, child->handle);
  // This frees the child's record, so its links to parent and owner are undone first. `parent` is
  // a separate record and outlives it, or is null for an adopted window.
  g_windows.erase(child->handle);
  UpdateKeyShape(parent);
}

Window AdoptTopLevelWindow(GtkWidget* gtkWindow) {
  AssertMainThread("AdoptTopLevelWindow");
  if (!GTK_IS_WINDOW(gtkWindow)) return NO_WINDOW;
  auto window = std::make_unique<WindowObject>();
  window->handle = NextHandle();
  // No reference is taken on the widget, so the "destroy" handler below is what keeps the record
  // from outliving it.
  window->widget = gtkWindow;
  window->adopted = true;
  g_signal_connect(gtkWindow, "destroy", G_CALLBACK(OnChildDestroyed), HandleData(window->handle));
  return Register(std::move(window));
}

GtkWidget* GetNativeWidget(Window window) {
  WindowObject* object = Find(window);
  return object != nullptr ? object->widget : nullptr;
}

// Walks the whole table. Windows of a registered class are skipped, but an adopted GtkWindow also
// has no class and is found here too.
Window FindChildWindow(GtkWidget* widget) {
  for (auto& [handle, window] : Windows()) {
    if (window->windowClass == nullptr && window->widget == widget) return handle;
  }
  return NO_WINDOW;
}

}  // namespace gtk

Window GetParent(Window handle) {
  WindowObject* window = Find(handle);
  return window != nullptr ? window->parent : NO_WINDOW;
}

// A window in the middle of DestroyWindow still counts, until its record is forgotten.
bool IsWindow(Window window) {
  AssertMainThread("IsWindow");
  return Find(window) != nullptr;
}

std::uint32_t GetWindowStyle(Window handle) {
  WindowObject* window = Find(handle);
  return window != nullptr ? window->style : 0;
}

std::uint32_t GetWindowExStyle(Window handle) {
  WindowObject* window = Find(handle);
  return window != nullptr ? window->exStyle : 0;
}

}  // namespace platform
