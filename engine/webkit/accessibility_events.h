#pragma once

#include <webkit2/webkit2.h>

// Screen readers hear a sandboxed web process's page only if it emits accessibility events, and
// it emits those only for the listeners it knows of. It learns of them once, from the
// accessibility registry, when it starts: the sandbox's bus proxy keeps from it the registry's
// later news of a listener. So a screen reader started after the web process would hear nothing
// of the page. The launcher therefore registers, before any web process starts, the events that
// screen readers listen for, on a connection of its own that lasts as long as the process: every
// web process then emits them, and a screen reader started at any time hears them.

namespace engine_webkit {

// Registers the events with the session's accessibility registry, once per process. Does
// nothing without an accessibility bus, or when the process stays off it (NO_AT_BRIDGE=1). Each
// step waits a quarter of a second at most; a registry that does not answer leaves things as
// they were, reported on standard error. Main thread, before the first web process starts.
void ListenForAccessibilityEvents();

// Leaves the announcing of the keyboard focus in the view to the page. The view's own accessible
// object, in the launcher's process, only holds the place where the web process's tree hangs: it
// has no name and no states, and GTK, once the focus has moved, announces the focused widget's
// object from an idle callback, after the web process has already announced the page's focused
// element. A screen reader then read that placeholder ("grayed") and kept it as the focus.
// GTK announces no object in the role of a redundant one, so the view's object takes that role;
// the page's objects stay its children. Does nothing when the process stays off the
// accessibility bus (NO_AT_BRIDGE=1), so no accessible object is made for nobody. Main thread,
// once per view.
void LeaveFocusAnnouncementsToPage(WebKitWebView* view);

}  // namespace engine_webkit
