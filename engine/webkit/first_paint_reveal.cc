#include "engine/webkit/first_paint_reveal.h"

#include "platform/gtk/native_window.h"

namespace engine_webkit {
namespace {

// How long after the load's end the view is made to draw, should it not have drawn its page by
// then. Its page normally follows the load's end within a frame or two, and the redraw must not
// come before it: a draw then would show WebKit's empty first document.
constexpr guint REDRAW_DELAY_MS = 250;

}  // namespace

FirstPaintReveal::FirstPaintReveal(WebKitWebView* view, platform::Window child)
    : view(GTK_WIDGET(view)), child(child) {
  platform::gtk::SetChildCovered(child, true);
  signals.Connect(view, "load-changed", G_CALLBACK(OnLoadChanged), this);
  signals.Connect(view, "load-failed", G_CALLBACK(OnLoadFailed), this);
  // Before WebKit's own drawing, so the cover is gone when the platform would paint it.
  signals.Connect(view, "draw", G_CALLBACK(OnDraw), this);
}

FirstPaintReveal::~FirstPaintReveal() {
  StopRedraw();
}

void FirstPaintReveal::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<FirstPaintReveal*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) self->pageDue = true;
  if (event == WEBKIT_LOAD_FINISHED) self->RedrawSoon();
}

gboolean FirstPaintReveal::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*,
                                        gpointer data) {
  auto* self = static_cast<FirstPaintReveal*>(data);
  self->pageDue = true;
  self->RedrawSoon();
  return FALSE;
}

gboolean FirstPaintReveal::OnDraw(GtkWidget*, cairo_t*, gpointer data) {
  auto* self = static_cast<FirstPaintReveal*>(data);
  if (self->pageDue) {
    self->signals.DisconnectAll();
    self->StopRedraw();
    platform::gtk::SetChildCovered(self->child, false);
  }
  return FALSE;
}

gboolean FirstPaintReveal::OnLoadLongEnded(gpointer data) {
  auto* self = static_cast<FirstPaintReveal*>(data);
  self->redrawSource = 0;
  self->pageDue = true;
  gtk_widget_queue_draw(self->view);
  return G_SOURCE_REMOVE;
}

void FirstPaintReveal::RedrawSoon() {
  if (redrawSource == 0) redrawSource = g_timeout_add(REDRAW_DELAY_MS, OnLoadLongEnded, this);
}

void FirstPaintReveal::StopRedraw() {
  if (redrawSource != 0) g_source_remove(redrawSource);
  redrawSource = 0;
}

}  // namespace engine_webkit
