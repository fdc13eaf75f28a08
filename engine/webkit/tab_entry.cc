#include "engine/webkit/tab_entry.h"

#include <gdk/gdkkeysyms.h>

#include <string>

namespace engine_webkit {
namespace {

// Focuses the first (forward) or the last element that Tab visits: those of a positive tab index
// in its order, then the others in document order, skipping what is disabled, hidden or taken
// out of the order. A page whose own script already placed the focus keeps it.
constexpr const char* FOCUS_SCRIPT = R"((function (forward) {
  if (document.activeElement && document.activeElement !== document.body) return;
  var candidates = Array.prototype.filter.call(document.querySelectorAll(
      'a[href], area[href], button, input, select, textarea, iframe, [tabindex], ' +
      '[contenteditable=""], [contenteditable="true"]'), function (element) {
    return !element.disabled && element.tabIndex >= 0 && element.type !== 'hidden' &&
        element.getClientRects().length > 0;
  });
  var ordered = candidates.filter(function (element) { return element.tabIndex > 0; })
      .sort(function (a, b) { return a.tabIndex - b.tabIndex; })
      .concat(candidates.filter(function (element) { return element.tabIndex === 0; }));
  var target = forward ? ordered[0] : ordered[ordered.length - 1];
  if (target) target.focus();
}))";

}  // namespace

TabEntry::TabEntry(WebKitWebView* view) {
  signals.Connect(view, "focus-in-event", G_CALLBACK(OnFocusIn), nullptr);
}

gboolean TabEntry::OnFocusIn(GtkWidget* view, GdkEventFocus*, gpointer) {
  // Only a focus that a Tab key brought: a click or the window's own first focus leave the page
  // as it is.
  GdkEvent* event = gtk_get_current_event();
  if (event == nullptr) return FALSE;
  guint keyval = 0;
  GdkModifierType state = static_cast<GdkModifierType>(0);
  const bool key = gdk_event_get_event_type(event) == GDK_KEY_PRESS &&
                   gdk_event_get_keyval(event, &keyval) && gdk_event_get_state(event, &state);
  gdk_event_free(event);
  if (!key) return FALSE;
  bool forward = true;
  switch (keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
      forward = (state & GDK_SHIFT_MASK) == 0;
      break;
    case GDK_KEY_ISO_Left_Tab:
      forward = false;
      break;
    default:
      return FALSE;
  }
  const std::string script = std::string(FOCUS_SCRIPT) + "(" + (forward ? "true" : "false") + ");";
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.c_str(), -1, nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
  return FALSE;
}

}  // namespace engine_webkit
