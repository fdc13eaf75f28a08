#pragma once

// Work that GTK and Xlib leave to the first window, done at start-up instead.

namespace platform::gtk {

// Runs, on the main thread right after GTK has opened the display, the dynamic-loader calls that
// GTK and Xlib would otherwise make while the first window is realized and the pointer first
// enters it: Xlib's one-time loading of the cursor library (at the first one-bit pixmap) and the
// look-up of the widget types that the tooltip window's template names (GtkBuilder asks the
// dynamic loader for a type that is not registered yet). The engine module loads on another
// thread from then on and holds the dynamic loader's lock for tens of milliseconds; any of these
// calls made meanwhile would wait for it, and hold the skin's first frame back.
void LoadFirstUseParts();

}  // namespace platform::gtk
