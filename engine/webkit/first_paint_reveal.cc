#include "engine/webkit/first_paint_reveal.h"

#include "platform/gtk/native_window.h"

namespace engine_webkit {

FirstPaintReveal::FirstPaintReveal(WebKitWebView* view, platform::Window child) : child(child) {
  platform::gtk::SetChildCovered(child, true);
  signals.Connect(view, "load-changed", G_CALLBACK(OnLoadChanged), this);
  signals.Connect(view, "load-failed", G_CALLBACK(OnLoadFailed), this);
  // Before WebKit's own drawing, so the cover is gone when the platform would paint it.
  signals.Connect(view, "draw", G_CALLBACK(OnDraw), this);
}

FirstPaintReveal::~FirstPaintReveal() = default;

void FirstPaintReveal::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<FirstPaintReveal*>(data)->pageDue = true;
}

gboolean FirstPaintReveal::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*,
                                        gpointer data) {
  static_cast<FirstPaintReveal*>(data)->pageDue = true;
  return FALSE;
}

gboolean FirstPaintReveal::OnDraw(GtkWidget*, cairo_t*, gpointer data) {
  auto* self = static_cast<FirstPaintReveal*>(data);
  if (self->pageDue) {
    self->signals.DisconnectAll();
    platform::gtk::SetChildCovered(self->child, false);
  }
  return FALSE;
}

}  // namespace engine_webkit
