#pragma once

// Tabbing into the page. When Tab moves the keyboard focus from the window's own controls into
// the view, the page's first focusable element takes it, and with Shift+Tab its last one, as a
// web browser does when Tab leaves its toolbar for the page. WebKit alone only focuses the view
// then, and its next Tab would leave the page again from where the focus last left it.

#include <webkit2/webkit2.h>

#include "engine/webkit/gobject_ptr.h"

namespace engine_webkit {

class TabEntry {
 public:
  // Watches `view`, which must outlive this object or be destroyed after it.
  explicit TabEntry(WebKitWebView* view);
  TabEntry(const TabEntry&) = delete;
  TabEntry& operator=(const TabEntry&) = delete;

  // Disconnects from the view.
  ~TabEntry() = default;

 private:
  static gboolean OnFocusIn(GtkWidget* view, GdkEventFocus*, gpointer);

  SignalConnections signals;
};

}  // namespace engine_webkit
