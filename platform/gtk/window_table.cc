// The GTK side of the window table: what the core's records do on GTK, adopted windows, and the
// lookups that other platform-bound code makes.

#include "platform/gtk/window_table.h"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

#include "platform/core/window_system.h"
#include "platform/gtk/native_window.h"
#include "platform/platform.h"

namespace platform {
using namespace gtk;

namespace gtk {

// Reads the widget's own flag, not its ancestors': a child inside a hidden parent still counts as
// shown.
bool WindowObject::IsShown() const {
  return gtk_widget_get_visible(widget);
}

void WindowObject::SetShown(bool shown) {
  if (shown) {
    gtk_widget_show(widget);
  } else {
    gtk_widget_hide(widget);
  }
}

// PaintClassBackground needs the cairo context of a running draw signal, so a WM_PAINT sent by
// UpdateWindow outside one fills nothing.
void WindowObject::PaintDefaultBackground() {
  PaintClassBackground(this);
}

void WindowObject::FocusNativeContent() {
  if (IsAdopted(this)) {
    gtk_window_present(GTK_WINDOW(widget));
  } else if (kind == core::WindowKind::NativeChild) {
    gtk_widget_grab_focus(widget);
  }
}

void WindowObject::AfterDestroyMessage() {
  // Compared by handle first, so that destroying one window leaves a capture held by another in
  // place.
  if (GetCapture() == handle) ReleaseCapture();
}

void WindowObject::ReleaseNative(core::WindowEntry* parentEntry) {
  if (layeredImage != nullptr) cairo_surface_destroy(layeredImage);
  // The draw and shape code tests this pointer for null, so it must not outlast the surface
  // reference dropped above.
  layeredImage = nullptr;
  gtk_widget_destroy(widget);
  UpdateKeyShape(AsObject(parentEntry));
}

void OnChildDestroyed(GtkWidget*, gpointer data) {
  // The widget of a child or adopted window went away on its own (its maker destroyed it):
  // forget the handle.
  UpdateKeyShape(AsObject(core::ForgetVanishedWindow(HandleFrom(data))));
}

Window AdoptTopLevelWindow(GtkWidget* gtkWindow) {
  AssertMainThread("AdoptTopLevelWindow");
  if (!GTK_IS_WINDOW(gtkWindow)) return NO_WINDOW;
  auto window = std::make_unique<WindowObject>();
  // The handle must be set before the signal is connected, because the handler receives the handle
  // and not the record.
  window->handle = NextHandle();
  window->kind = core::WindowKind::Adopted;
  window->widget = gtkWindow;
  g_signal_connect(gtkWindow, "destroy", G_CALLBACK(OnChildDestroyed), HandleData(window->handle));
  // The move leaves the local pointer empty, so everything that needs the record comes before it.
  return Register(std::move(window));
}

GtkWidget* GetNativeWidget(Window window) {
  WindowObject* object = Find(window);
  return object != nullptr ? object->widget : nullptr;
}

// Scans the whole table for this exact widget: a widget nested inside a child's gives NO_WINDOW,
// as does a class window's own, while an adopted window's is found.
Window FindChildWindow(GtkWidget* widget) {
  for (auto& [handle, window] : Windows()) {
    if (!IsClassWindow(window.get()) && AsObject(window.get())->widget == widget) return handle;
  }
  return NO_WINDOW;
}

}  // namespace gtk

// NO_WINDOW means either a window without a parent or a handle that is no longer in the table.
Window GetParent(Window handle) {
  WindowObject* window = Find(handle);
  return window != nullptr ? window->parent : NO_WINDOW;
}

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
