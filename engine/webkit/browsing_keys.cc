/*
 * Catches reload and back keys in a key-press handler on the view, where returning TRUE ends the
 * event and FALSE lets it travel on to the page.
 */
#include "engine/webkit/browsing_keys.h"

namespace engine_webkit {

BrowsingKeys::BrowsingKeys(WebKitWebView* view) {
  // Connected before WebKit's own handler runs, which hands every key to the page.
  signals.Connect(view, "key-press-event", G_CALLBACK(OnKeyPress), this);
}

gboolean BrowsingKeys::OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer) {
  WebKitWebView* view = WEBKIT_WEB_VIEW(widget);
  // Caps Lock and other state bits are masked out, so they cannot spoil the exact comparisons
  // below.
  const guint modifiers =
      event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK);
  switch (event->keyval) {
    case GDK_KEY_F5:
      if (modifiers == 0) {
        webkit_web_view_reload(view);
        return TRUE;
      }
      if (modifiers == GDK_CONTROL_MASK || modifiers == GDK_SHIFT_MASK) {
        webkit_web_view_reload_bypass_cache(view);
        return TRUE;
      }
      return FALSE;
    case GDK_KEY_r:
    // Caps Lock turns Ctrl+R into this keyval; Ctrl+Shift+R has it too but fails the exact test.
    case GDK_KEY_R:
      if (modifiers != GDK_CONTROL_MASK) return FALSE;
      webkit_web_view_reload(view);
      return TRUE;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      if (modifiers != GDK_MOD1_MASK) return FALSE;
      if (webkit_web_view_can_go_back(view)) webkit_web_view_go_back(view);
      // Consumed even when there is no history to go back to.
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace engine_webkit
