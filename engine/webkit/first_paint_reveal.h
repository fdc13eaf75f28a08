#pragma once

// The browser area until the first page shows. A child browser sits in a colour-keyed window
// whose visible shape is made of its children. Until WebKit has a page to draw, the view draws
// nothing, so the parent's key colour would fill its place; then, for a frame or two, the white
// of WebKit's empty first document. So the child is covered with what the key colour lets
// through (platform::gtk::SetChildCovered) until the view draws for the first time since its
// first navigation committed, or failed (the client then shows its own page). The cover goes in
// that very draw, so the page is the first thing to show. Should no such draw come, the view is
// made to draw a moment after the load has ended, so the cover never outlasts it for long.

#include <webkit2/webkit2.h>

#include "engine/webkit/gobject_ptr.h"
#include "platform/platform.h"

namespace engine_webkit {

class FirstPaintReveal {
 public:
  // Covers `child`, the child window that holds `view`, until the view draws its first page.
  // `view` must outlive this object or be destroyed after it.
  FirstPaintReveal(WebKitWebView* view, platform::Window child);
  FirstPaintReveal(const FirstPaintReveal&) = delete;
  FirstPaintReveal& operator=(const FirstPaintReveal&) = delete;

  // Disconnects from the view and drops a pending redraw; the child stays as it is.
  ~FirstPaintReveal();

 private:
  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self);
  static gboolean OnDraw(GtkWidget*, cairo_t*, gpointer self);
  static gboolean OnLoadLongEnded(gpointer self);

  // Makes the view draw a moment after its load ended, unless it has been asked already.
  void RedrawSoon();
  void StopRedraw();

  GtkWidget* const view;
  const platform::Window child;
  SignalConnections signals;
  // Set once the first navigation has committed or failed: the next draw is of a page.
  bool pageDue = false;
  // The timer of RedrawSoon, while it runs.
  guint redrawSource = 0;
};

}  // namespace engine_webkit
