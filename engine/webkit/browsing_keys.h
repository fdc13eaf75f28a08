#pragma once

// The browser's own keys, which WebKitGTK leaves to the application: F5 and Ctrl+R reload the
// page (with Ctrl or Shift held, F5 reloads it bypassing the cache), Alt+Left goes back. They act
// while the view has the keyboard focus, before the page sees the key, so a failed page always
// has a way on; every other key goes to the page as before. The launcher's own accelerators are
// character keys, which its message loop sees before the view does.

#include <webkit2/webkit2.h>

#include "engine/webkit/gobject_ptr.h"

namespace engine_webkit {

class BrowsingKeys {
 public:
  // Gives `view` the keys. `view` must outlive this object or be destroyed after it.
  explicit BrowsingKeys(WebKitWebView* view);
  BrowsingKeys(const BrowsingKeys&) = delete;
  BrowsingKeys& operator=(const BrowsingKeys&) = delete;

  // Disconnects from the view.
  ~BrowsingKeys() = default;

 private:
  static gboolean OnKeyPress(GtkWidget* view, GdkEventKey* event, gpointer self);

  SignalConnections signals;
};

}  // namespace engine_webkit
